// Uploading a glyph atlas's CPU textures to the GPU: whole at first, then write by write.
#include "TermRender/gl/AtlasTextures.h"

#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <bit>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/gl/RenderContext.h"

namespace TermRender {
namespace {

// How the GPU stores a texel, and the channel order of the bytes handed over from the CPU.
struct PixelFormat {
    GLint internal;
    GLenum format;
};

PixelFormat pixelFormat(const AtlasTexture& texture) {
    // The colour bitmap is premultiplied B, G, R, A in memory.
    return texture.format() == AtlasTexture::Format::gray8 ? PixelFormat{GL_R8, GL_RED}
                                                           : PixelFormat{GL_RGBA8, GL_BGRA};
}

// Takes any error recorded so far as an upload failure, whichever GL call raised it.
void checkUpload(QOpenGLExtraFunctions& gl) {
    if (gl.glGetError() != GL_NO_ERROR)
        throw RenderContext::Failure(RenderContext::FailureCase::textureUnavailable);
}

}  // namespace

AtlasTextures::AtlasTextures(QOpenGLExtraFunctions& gl, const std::shared_ptr<GlyphAtlas>& atlas)
    : atlas_(atlas) {
    // Drains errors left by earlier GL calls, which checkUpload would otherwise blame on the
    // uploads below.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    try {
        create(gl, gray_, atlas->grayTexture());
        create(gl, color_, atlas->colorTexture());
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the names made so far are
        // deleted here.
        destroy(gl);
        throw;
    }
}

void AtlasTextures::create(QOpenGLExtraFunctions& gl, Copy& copy, const AtlasTexture& texture) {
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    if (name == 0) throw RenderContext::Failure(RenderContext::FailureCase::textureUnavailable);
    // Stored before allocate or upload can throw, so that destroy finds the name.
    copy.name = name;
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 gets storage; without this limit the texture would be expected to have mipmaps.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Leaves the copy marked whole, which makes the upload that follows send every used row.
    allocate(gl, copy, texture);
    upload(gl, copy, texture);
}

void AtlasTextures::allocate(QOpenGLExtraFunctions& gl, Copy& copy, const AtlasTexture& texture) {
    // Until the atlas writes a row (a colour atlas with no colour glyph yet) one row will do:
    // software GL zero-fills a texture when it is made, so every row held is resident.
    const int used = texture.usedRows();
    // With a texture 1024 high, 0 used rows give 1 row, 5 are raised to 128, and 200 round up to
    // 256. The minimum below keeps the rounding from passing the texture's own height.
    const auto needed = static_cast<unsigned>(used > 0 ? std::max(used, minimumRows) : 1);
    copy.size = texture.size();
    copy.rows = std::min(texture.size(), static_cast<int>(std::bit_ceil(needed)));
    const PixelFormat format = pixelFormat(texture);
    gl.glBindTexture(GL_TEXTURE_2D, copy.name);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, format.internal, copy.size, copy.rows, 0, format.format,
                    GL_UNSIGNED_BYTE, nullptr);
    checkUpload(gl);
    // The new storage has no defined contents, so single writes are no longer enough: the whole
    // upload replaces them.
    copy.pending.clear();
    copy.whole = true;
}

Float2 AtlasTextures::rowScales() const {
    const auto scale = [](const Copy& copy) {
        // A texture 1024 high with 256 rows held gives 4: atlas coordinate 0.1 is row 102.4, which
        // is 0.4 of the copy. A copy with no storage yet gives 1.
        return copy.rows > 0 ? static_cast<float>(copy.size) / static_cast<float>(copy.rows) : 1.0f;
    };
    return {scale(gray_), scale(color_)};
}

void AtlasTextures::addPending(const std::vector<AtlasTexture::Rect>& gray,
                               const std::vector<AtlasTexture::Rect>& color, std::size_t limit) {
    for (auto [copy, rects] : {std::pair{&gray_, &gray}, std::pair{&color_, &color}}) {
        // The coming whole upload includes these writes, so there is nothing to remember.
        if (copy->whole) continue;
        copy->pending.insert(copy->pending.end(), rects->begin(), rects->end());
        // One whole upload takes the place of a long list, so a copy that goes without updates
        // does not gather rects without end.
        if (copy->pending.size() > limit) {
            copy->pending.clear();
            copy->whole = true;
        }
    }
}

void AtlasTextures::update(QOpenGLExtraFunctions& gl, GlyphAtlas& atlas) {
    for (auto [copy, texture] :
         {std::pair{&gray_, &atlas.grayTexture()}, std::pair{&color_, &atlas.colorTexture()}}) {
        // Growing must come before uploading: a rect below the rows held would fall outside the
        // storage, and allocate discards what was there.
        if (texture->usedRows() > copy->rows) allocate(gl, *copy, *texture);
        upload(gl, *copy, *texture);
    }
    // upload binds to whichever unit is active and may disturb its binding, so the final bindings
    // are made after both uploads. Unit 0 comes last and stays active.
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glBindTexture(GL_TEXTURE_2D, color_.name);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, gray_.name);
}

void AtlasTextures::upload(QOpenGLExtraFunctions& gl, Copy& copy, const AtlasTexture& texture) {
    if (!copy.whole && copy.pending.empty()) return;
    const QImage& image = texture.image();
    const int bytesPerPixel = texture.bytesPerPixel();
    const PixelFormat format = pixelFormat(texture);
    gl.glBindTexture(GL_TEXTURE_2D, copy.name);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Counted in pixels, not bytes: 4096 bytes a line at 4 bytes a pixel gives 1024. GL then steps
    // by full image lines even when a rect is narrower.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH,
                     static_cast<GLint>(image.bytesPerLine()) / bytesPerPixel);
    const auto send = [&](const AtlasTexture::Rect& rect) {
        const uchar* start = image.constBits() +
                             static_cast<qsizetype>(rect.y) * image.bytesPerLine() +
                             static_cast<qsizetype>(rect.x) * bytesPerPixel;
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, format.format,
                           GL_UNSIGNED_BYTE, start);
    };
    // Only rows some bitmap was written to are ever sampled: the rest of the GPU copy stays
    // untouched (and, with a software renderer, unbacked).
    if (copy.whole && texture.usedRows() > 0)
        send({0, 0, texture.size(), texture.usedRows()});
    else
        for (const auto& rect : copy.pending)
            if (rect.width > 0 && rect.height > 0) send(rect);
    // Unpack settings belong to the context, not the texture, so GL's defaults are put back for
    // other uploads.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    copy.pending.clear();
    copy.whole = false;
    checkUpload(gl);
}

void AtlasTextures::destroy(QOpenGLExtraFunctions& gl) {
    for (Copy* copy : {&gray_, &color_}) {
        if (copy->name != 0) gl.glDeleteTextures(1, &copy->name);
        // Zero marks the copy as having no texture, so a second call deletes nothing.
        copy->name = 0;
    }
}

}  // namespace TermRender
