#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/gl/FrameQueue.h"
#include "TermRender/gl/QuadProgram.h"
#include "TermRender/records/Vectors.h"
#include "common/CaseFailure.h"

class QObject;
class QOpenGLContext;
class QOpenGLContextGroup;

namespace TermRender {

class SharedGLContext;

// What every terminal renderer of the process shares: the quad shader's GLSL sources (read
// once from Ombry's data folder and compiled at run time), a cache of glyph atlases
// keyed by font configuration and backing scale, the OpenGL context the panes draw in, and, per
// OpenGL share group, the compiled quad program and the GPU copies of the atlas textures. Panes
// with equal font and scale draw from one atlas, rasterised once and uploaded once per share group.
//
// Invariants: the cache never keeps an atlas alive (renderers hold theirs); two live atlases
// never share a key. `lock_` guards only the atlas cache and is never held while an atlas is in
// use; `glLock_` guards the per-group objects. GL calls happen only with a context current, and
// every GPU texture of an atlas has received every write the atlas made before the last bind.
class RenderContext final {
  public:
    enum class FailureCase {
        shadersMissing,     // no readable shader source in the bundle
        noContext,          // GL asked for with no current context
        openGLTooOld,       // the context is not OpenGL 3.3 core or newer
        shaderCompile,      // a shader stage did not compile
        programLink,        // the program did not link
        textureUnavailable  // an atlas texture could not be made on the GPU
    };
    class Failure : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        Failure(FailureCase failureCase, std::string log = {});
        const char* what() const noexcept override;
        // The compiler's or linker's log, when there is one.
        const std::string& log() const { return log_; }

      private:
        std::string log_;
    };

    struct ShaderSources {
        std::string vertex;
        std::string fragment;
        // The cell grid rectangle's fragment stage (with `vertex`).
        std::string cellGridFragment;
    };

    static constexpr std::string_view shaderFolderName = "shaders";
    static constexpr std::string_view vertexShaderName = "quad.vert";
    static constexpr std::string_view fragmentShaderName = "quad.frag";
    static constexpr std::string_view cellGridFragmentShaderName = "cell-grid.frag";
    // Atlases made by the cache are this many pixels square.
    static constexpr int atlasTextureSize = 2048;
    // A share group that missed more atlas writes than this re-uploads whole textures.
    static constexpr std::size_t pendingRectLimit = 1024;

    // The process's context, made once on first use; null for the life of the process when the
    // shader sources cannot be read. Safe against concurrent first use.
    static std::shared_ptr<RenderContext> shared();
    // The shader folder below <program folder>/../share/ombry, then below the program folder.
    static std::vector<std::filesystem::path> shaderFolderCandidates();
    // The sources from the first candidate folder holding all three files; none otherwise.
    static std::optional<ShaderSources> loadShaderSources(
        const std::vector<std::filesystem::path>& candidates);

    explicit RenderContext(ShaderSources sources);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    const ShaderSources& shaderSources() const { return sources_; }

    // The live atlas for the configuration and scale, made (texture size 2048) when there is
    // none. Throws GlyphAtlas::Failure when a new atlas cannot be made.
    std::shared_ptr<GlyphAtlas> atlas(const std::optional<std::string>& family, bool ligatures,
                                      double pointSize, double scale);
    // The cached atlases still alive.
    std::size_t liveAtlasCount() const;

    // ---- With an OpenGL context current (the calls below throw Failure) ----
    // Compiles and links the quad program of the current context's share group if it has none
    // yet, and answers its name; checks the context is OpenGL 3.3 core or newer.
    std::uint32_t program();
    // The same program with its uniform locations.
    const QuadProgram& quadProgram();
    // The cell grid rectangle's program of the current context's share group, compiled and
    // linked the first time a pane of the group draws the cell grid (a pane that never does pays
    // neither its compile nor the driver's memory for it).
    const QuadProgram& cellGridProgram();
    // Brings the share group's textures of the atlas up to date with the atlas's writes and
    // binds them: the coverage texture to unit 0, the colour texture to unit 1. Call with the
    // atlas lock held. Answers the program's atlasRows: the atlas size over the rows each GPU
    // copy holds.
    Float2 bindAtlas(const std::shared_ptr<GlyphAtlas>& atlas);
    // Share groups with objects of this context (for tests).
    std::size_t shareGroupCount() const;

    // ---- GUI thread ----
    // The context panes draw in: the shared context given (waited for while it is made), else
    // Qt's global share context; null when there is neither. The caller keeps `shared` alive
    // until it gives null again.
    void drawIn(SharedGLContext* shared) { sharedGL_ = shared; }
    QOpenGLContext* commonContext();
    // commonContext() would wait for the shared context to be made.
    bool commonContextPending() const;
    // Calls back on the GUI thread once commonContext() no longer waits (soon, posted, when it
    // does not wait now).
    void whenCommonContextMade(std::function<void()> callback);

    // The order of the panes' frames on the GUI thread (made there on first use; GUI thread
    // only).
    FrameQueue& frames();

  private:
    struct AtlasKey {
        std::optional<std::string> family;
        double pointSize = 0;
        bool ligatures = true;
        double scale = 0;
        bool operator==(const AtlasKey&) const = default;
        struct Hash {
            std::size_t operator()(const AtlasKey& key) const noexcept;
        };
    };
    struct GroupObjects;

    GroupObjects& currentGroup();

    ShaderSources sources_;
    mutable std::mutex lock_;
    std::unordered_map<AtlasKey, std::weak_ptr<GlyphAtlas>, AtlasKey::Hash> atlases_;
    mutable std::mutex glLock_;
    std::unordered_map<const QOpenGLContextGroup*, std::unique_ptr<GroupObjects>> groups_;
    // Receives the end of share groups; the connections end with it.
    std::unique_ptr<QObject> groupWatcher_;
    std::unique_ptr<FrameQueue> frames_;
    SharedGLContext* sharedGL_ = nullptr;
};

}  // namespace TermRender
