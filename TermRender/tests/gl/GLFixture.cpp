#include "TermRender/tests/gl/GLFixture.h"

#include <QApplication>
#include <iostream>

#include "TermRender/tests/support/Pictures.h"

namespace TermRender::Testing {

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "TermRender_gl_tests";
    static char* argv[] = {name, nullptr};
    // As the application: a process-wide shared context, which the panes draw in.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
}

std::int64_t differingPixels(const QImage& a, const QImage& b, int tolerance) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32),
                 y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size()) return static_cast<std::int64_t>(x.width()) * x.height() + 1;
    std::int64_t differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++differing;
        }
    return differing;
}

void expectMatches(const QImage& image, const QImage& reference, const std::string& name) {
    ASSERT_FALSE(image.isNull()) << name;
    const auto path = Pictures::write(image, name);
    Pictures::write(reference, name + "-reference");
    std::cout << "picture: " << path.string() << "\n";
    ASSERT_EQ(image.size(), reference.size()) << name;
    // GPU blending rounds to 8 bits after each quad where the reference keeps floats, and the
    // GPU's nearest texel may differ from the reference's where a scaled colour glyph's texel
    // edge falls on a pixel centre: a few pixels in a thousand.
    const std::int64_t limit = static_cast<std::int64_t>(image.width()) * image.height() / 200;
    EXPECT_LE(differingPixels(image, reference), limit) << name;
}

void GLTest::SetUp() {
    ensureApplication();
    surface_ = std::make_unique<QOffscreenSurface>();
    surface_->setFormat(renderFormat());
    surface_->create();
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(renderFormat());
    ASSERT_TRUE(context_->create());
    ASSERT_TRUE(context_->makeCurrent(surface_.get()));
}

void GLTest::TearDown() {
    if (context_) context_->makeCurrent(surface_.get());
}

std::unique_ptr<QOpenGLContext> GLTest::makeContext(bool shared) {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(renderFormat());
    if (shared) context->setShareContext(context_.get());
    EXPECT_TRUE(context->create());
    return context;
}

}  // namespace TermRender::Testing
