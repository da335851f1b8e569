/*
 * Makes an OpenGL 3.3 core context current on an offscreen surface, and judges from environment
 * variables whether a display is configured.
 */
#include "TermRender/gl/WindowlessGL.h"

#include <cstdlib>

namespace TermRender {

QSurfaceFormat renderFormat() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

WindowlessGL::WindowlessGL() {
    const QSurfaceFormat format = renderFormat();
    surface_.setFormat(format);
    surface_.create();
    context_.setFormat(format);
    // Stops at the first failing step; the destructor releases the context only if all succeeded.
    current_ = surface_.isValid() && context_.create() && context_.makeCurrent(&surface_);
}

WindowlessGL::~WindowlessGL() {
    if (current_) context_.doneCurrent();
}

bool displayReachable() {
    // A variable set to an empty string counts as unset; no connection is tried.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

}  // namespace TermRender
