#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TermRender/atlas/AtlasTexture.h"
#include "TermRender/records/Vectors.h"

class QOpenGLExtraFunctions;

namespace TermRender {

class GlyphAtlas;

// The GPU copies of one glyph atlas's two textures in one share group, and the atlas writes
// this copy has not received yet. Writes are taken from the atlas once (by whichever group binds
// it first) and handed to every group's copy, so each group uploads each write once.
//
// A copy holds only the top rows of its texture: a power of two of them, at least minimumRows,
// enough for every row the atlas has written (one row while it has written none); it grows (and
// is uploaded again) when the atlas writes below it. The shader scales texture coordinates by rowScales().
class AtlasTextures {
  public:
    // Creates both textures and uploads the rows the atlas has written. Throws
    // RenderContext::Failure (textureUnavailable). Call with the atlas lock held and a context of
    // the group current.
    AtlasTextures(QOpenGLExtraFunctions& gl, const std::shared_ptr<GlyphAtlas>& atlas);
    AtlasTextures(const AtlasTextures&) = delete;
    AtlasTextures& operator=(const AtlasTextures&) = delete;

    bool belongsTo(const GlyphAtlas* atlas) const {
        return !atlas_.expired() && atlas_.lock().get() == atlas;
    }
    bool expired() const { return atlas_.expired(); }
    // Remembers writes another group took from the atlas.
    void addPending(const std::vector<AtlasTexture::Rect>& gray,
                    const std::vector<AtlasTexture::Rect>& color, std::size_t limit);
    // Uploads what is pending and binds the textures to units 0 and 1. Call with the atlas lock
    // held; throws RenderContext::Failure when the GPU rejects an upload.
    void update(QOpenGLExtraFunctions& gl, GlyphAtlas& atlas);
    // Deletes the textures (a context of the group current).
    void destroy(QOpenGLExtraFunctions& gl);
    // The atlas size over the rows held, of the coverage copy (x) and the colour copy (y).
    Float2 rowScales() const;

    // A GPU copy holds at least this many rows (fewer glyphs than fill them need no growth).
    static constexpr int minimumRows = 128;

  private:
    struct Copy {
        std::uint32_t name = 0;
        std::vector<AtlasTexture::Rect> pending;
        bool whole = false;  // too many writes missed: upload everything
        int size = 0;        // the atlas texture's width and height
        int rows = 0;        // the rows this copy holds
    };
    static void create(QOpenGLExtraFunctions& gl, Copy& copy, const AtlasTexture& texture);
    static void upload(QOpenGLExtraFunctions& gl, Copy& copy, const AtlasTexture& texture);
    // (Re)allocates the copy's storage for the rows the texture needs; its contents are lost.
    static void allocate(QOpenGLExtraFunctions& gl, Copy& copy, const AtlasTexture& texture);

    std::weak_ptr<GlyphAtlas> atlas_;
    Copy gray_;
    Copy color_;
};

}  // namespace TermRender
