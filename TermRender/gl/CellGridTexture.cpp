/*
 * Copies a cell grid into an integer texture on each bind, creating the texture name on first use
 * and keeping it for later ones. A GL error on the way deletes the texture, so the next bind
 * starts afresh.
 */
#include "TermRender/gl/CellGridTexture.h"

#include <QOpenGLExtraFunctions>

#include "TermRender/frame/CellGrid.h"

namespace TermRender {

bool CellGridTexture::bind(const CellGrid& grid) {
    // Clears older errors, so that the check at the end reflects this upload alone.
    while (gl_.glGetError() != GL_NO_ERROR) {
    }
    if (texture_ == 0) gl_.glGenTextures(1, &texture_);
    if (texture_ == 0) return false;
    gl_.glActiveTexture(GL_TEXTURE0 + unit);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    // Integer textures cannot be filtered: with GL's default minifying filter this one would be
    // incomplete.
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32UI, grid.columns(), grid.rows(), 0,
                     GL_RGBA_INTEGER, GL_UNSIGNED_INT, grid.texels().data());
    gl_.glActiveTexture(GL_TEXTURE0);
    if (gl_.glGetError() == GL_NO_ERROR) return true;
    clear();
    return false;
}

void CellGridTexture::clear() {
    if (texture_ != 0) gl_.glDeleteTextures(1, &texture_);
    texture_ = 0;
}

}  // namespace TermRender
