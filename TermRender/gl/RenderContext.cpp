/*
 * Gives drawing code its shader programs, glyph atlases and atlas textures. Atlases are shared by
 * font settings and scale, whatever the GL context; GL names are valid only within a share group,
 * so programs and textures are kept per group and made on first use in it. currentGroup leads from
 * the current context to that group's objects, and bindAtlas brings the group's textures up to
 * date with an atlas. lock_ guards the table of atlases and glLock_ the groups.
 */
#include "TermRender/gl/RenderContext.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "TermRender/gl/AtlasTextures.h"
#include "TermRender/gl/QuadProgram.h"
#include "TermRender/gl/SharedGLContext.h"
#include "TermRender/resources/RendererResources.h"
#include "common/InstalledData.h"

namespace TermRender {

// The objects of one share group: its programs and its copies of the atlases it drew with.
struct RenderContext::GroupObjects {
    // Each program stays empty until it is first asked for, so a group that draws no cell grid
    // does not compile that shader.
    std::optional<QuadProgram> program;
    std::optional<QuadProgram> cellGridProgram;
    std::vector<std::unique_ptr<AtlasTextures>> atlases;
};

RenderContext::Failure::Failure(FailureCase failureCase, std::string log)
    : CaseFailure(failureCase), log_(std::move(log)) {}

// Returns literals, so the pointer outlives the exception and nothing can throw here. The shader
// log is not part of the text; it stays in log_.
const char* RenderContext::Failure::what() const noexcept {
    switch (failureCase()) {
        case FailureCase::shadersMissing:
            return "OpenGL is unavailable: the renderer's shaders are missing.";
        case FailureCase::noContext:
            return "OpenGL is unavailable: there is no current OpenGL context.";
        case FailureCase::openGLTooOld:
            return "OpenGL is unavailable: OpenGL 3.3 or newer is required.";
        case FailureCase::shaderCompile:
            return "OpenGL is unavailable: the renderer's shaders do not compile.";
        case FailureCase::programLink:
            return "OpenGL is unavailable: the renderer's shaders do not link.";
        case FailureCase::textureUnavailable:
            return "The glyph textures could not be created on the GPU.";
    }
    return "OpenGL is unavailable.";
}

std::shared_ptr<RenderContext> RenderContext::shared() {
    // The initialiser runs once, even when several threads arrive together. A null result is kept
    // too: if the shaders are not found the first time, later calls do not search again.
    static const std::shared_ptr<RenderContext> context = []() -> std::shared_ptr<RenderContext> {
        auto sources = loadShaderSources(shaderFolderCandidates());
        if (!sources) return nullptr;
        return std::make_shared<RenderContext>(std::move(*sources));
    }();
    return context;
}

// The order of the installed data folders is kept, and it decides which shaders win.
std::vector<std::filesystem::path> RenderContext::shaderFolderCandidates() {
    std::vector<std::filesystem::path> candidates;
    for (const auto& folder : OmbryCommon::installedDataFolders()) {
        candidates.push_back(folder / shaderFolderName);
    }
    return candidates;
}

std::optional<RenderContext::ShaderSources> RenderContext::loadShaderSources(
    const std::vector<std::filesystem::path>& candidates) {
    const auto read = [](const std::filesystem::path& path) -> std::optional<std::string> {
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        std::string text{std::istreambuf_iterator<char>(file), {}};
        // An empty file counts as missing, so the search goes on to the next folder instead of
        // failing later in the compiler.
        if (file.bad() || text.empty()) return std::nullopt;
        return text;
    };
    // All three sources must come from one folder, so shaders of different installations are not
    // mixed: a first folder with only two of them is passed over entirely in favour of a second
    // that has all three.
    for (const auto& folder : candidates) {
        auto vertex = read(folder / vertexShaderName);
        auto fragment = read(folder / fragmentShaderName);
        auto cellGridFragment = read(folder / cellGridFragmentShaderName);
        if (vertex && fragment && cellGridFragment)
            return ShaderSources{std::move(*vertex), std::move(*fragment),
                                 std::move(*cellGridFragment)};
    }
    return std::nullopt;
}

// groupWatcher_ is the receiver of the share groups' destroyed signals; its destruction cuts those
// connections, so a group that outlives this object does not call back into it.
RenderContext::RenderContext(ShaderSources sources)
    : sources_(std::move(sources)), groupWatcher_(std::make_unique<QObject>()) {}

// GL objects of share groups still alive go with their groups.
RenderContext::~RenderContext() = default;

// May be null: Qt has a global share context only when the application has set one up.
QOpenGLContext* RenderContext::commonContext() {
    return sharedGL_ ? sharedGL_->context() : QOpenGLContext::globalShareContext();
}

// Without a context of our own nothing is being made, so there is nothing to wait for.
bool RenderContext::commonContextPending() const {
    return sharedGL_ && sharedGL_->pending();
}

void RenderContext::whenCommonContextMade(std::function<void()> callback) {
    if (sharedGL_) {
        sharedGL_->whenMade(std::move(callback));
        return;
    }
    // Queued, so the callback runs from the event loop and not within this call. This needs a
    // living QCoreApplication.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(callback),
                              Qt::QueuedConnection);
}

FrameQueue& RenderContext::frames() {
    // No lock is taken, and the queue's timer belongs to the thread that makes it, so the first
    // call too must come from the GUI thread.
    if (!frames_) frames_ = std::make_unique<FrameQueue>();
    return *frames_;
}

std::size_t RenderContext::AtlasKey::Hash::operator()(const AtlasKey& key) const noexcept {
    // -0.0 and +0.0 are equal keys, so they must hash alike.
    const auto number = [](double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); };
    // A present family gives an odd seed and a missing one 0, so the two start apart.
    std::size_t seed = key.family ? std::hash<std::string>{}(*key.family) * 2 + 1 : 0;
    // Each part is mixed with the seed so far, so order matters: point size 12 at scale 2 and
    // point size 2 at scale 12 normally get different hashes.
    for (const std::size_t part :
         {number(key.pointSize), std::hash<bool>{}(key.ligatures), number(key.scale)})
        seed ^= part + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

std::shared_ptr<GlyphAtlas> RenderContext::atlas(const std::optional<std::string>& family,
                                                 bool ligatures, double pointSize, double scale) {
    const AtlasKey key{family, pointSize, ligatures, scale};
    // Held while the atlas is made, so two threads asking for the same settings get the same atlas
    // and not one each.
    std::lock_guard guard(lock_);
    if (auto found = atlases_.find(key); found != atlases_.end())
        if (auto live = found->second.lock()) return live;
    // Dead entries are cleared only on a miss, just before the table grows.
    std::erase_if(atlases_, [](const auto& entry) { return entry.second.expired(); });
    auto made = std::make_shared<GlyphAtlas>(GlyphAtlas::FontConfig{family, pointSize, ligatures},
                                             scale, atlasTextureSize);
    // The table holds a weak reference: the atlas lives only as long as callers keep the returned
    // pointer, and a later request then makes a new one.
    atlases_[key] = made;
    return made;
}

// Expired entries may linger until the next miss in atlas, so the table's size would be too high.
std::size_t RenderContext::liveAtlasCount() const {
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(
        std::count_if(atlases_.begin(), atlases_.end(),
                      [](const auto& entry) { return !entry.second.expired(); }));
}

// Call with glLock_ held, since this reads and changes groups_. The objects are held by pointer,
// so the reference survives the adding of other groups and ends with its own group.
RenderContext::GroupObjects& RenderContext::currentGroup() {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current) throw Failure(FailureCase::noContext);
    QOpenGLContextGroup* group = current->shareGroup();
    auto found = groups_.find(group);
    if (found != groups_.end()) return *found->second;
    const auto version = current->format().version();
    // Compares major before minor: 3.2 is refused, 3.3 and 4.0 pass. A group already known has
    // passed, so it is not checked again.
    if (version < qMakePair(3, 3)) throw Failure(FailureCase::openGLTooOld);
    // The group's GL objects die with its last context; only the bookkeeping is dropped here.
    QObject::connect(
        group, &QObject::destroyed, groupWatcher_.get(),
        [this, group] {
            // Runs in the thread that destroys the group, hence the lock. The direct connection
            // removes the entry before the group's address can be reused; otherwise a new group
            // there would be given the old one's GL names.
            std::lock_guard guard(glLock_);
            groups_.erase(group);
        },
        Qt::DirectConnection);
    return *groups_.emplace(group, std::make_unique<GroupObjects>()).first->second;
}

std::uint32_t RenderContext::program() {
    return quadProgram().name;
}

const QuadProgram& RenderContext::quadProgram() {
    std::lock_guard guard(glLock_);
    GroupObjects& group = currentGroup();
    // A build that throws leaves the program empty, so the next call tries again.
    if (!group.program)
        group.program = QuadProgram::build(*QOpenGLContext::currentContext()->extraFunctions(),
                                           sources_.vertex, sources_.fragment);
    return *group.program;
}

// Differs from the quad program only in its fragment stage, so both take the same vertex
// attributes.
const QuadProgram& RenderContext::cellGridProgram() {
    std::lock_guard guard(glLock_);
    GroupObjects& group = currentGroup();
    if (!group.cellGridProgram)
        group.cellGridProgram =
            QuadProgram::build(*QOpenGLContext::currentContext()->extraFunctions(),
                               sources_.vertex, sources_.cellGridFragment);
    return *group.cellGridProgram;
}

Float2 RenderContext::bindAtlas(const std::shared_ptr<GlyphAtlas>& atlas) {
    std::lock_guard guard(glLock_);
    GroupObjects& current = currentGroup();
    QOpenGLExtraFunctions& gl = *QOpenGLContext::currentContext()->extraFunctions();
    // GL names must be deleted before the entry that knows them is erased. Only the current
    // group's names can be deleted here; other groups clear theirs when they next bind an atlas.
    for (auto& textures : current.atlases)
        if (textures->expired()) textures->destroy(gl);
    std::erase_if(current.atlases, [](const auto& textures) { return textures->expired(); });

    // Every group's copy of this atlas gets the writes made since any group last looked.
    const auto gray = atlas->grayTexture().takeDirtyRects();
    const auto color = atlas->colorTexture().takeDirtyRects();
    AtlasTextures* mine = nullptr;
    // The rects are taken once and handed to each copy. With two groups holding this atlas, the
    // current one is updated below, while the other's copy keeps the rects pending until that
    // group binds the atlas.
    for (auto& [key, group] : groups_)
        for (auto& textures : group->atlases)
            if (textures->belongsTo(atlas.get())) {
                textures->addPending(gray, color, pendingRectLimit);
                if (group.get() == &current) mine = textures.get();
            }
    // A copy made now was not in the loop and gets none of the rects taken above, so it has to
    // start from the atlas's present contents.
    if (!mine)
        mine = current.atlases.emplace_back(std::make_unique<AtlasTextures>(gl, atlas)).get();
    mine->update(gl, *atlas);
    return mine->rowScales();
}

// Counts the groups that have drawn through this object and still exist, as an entry goes when its
// group is destroyed.
std::size_t RenderContext::shareGroupCount() const {
    std::lock_guard guard(glLock_);
    return groups_.size();
}

}  // namespace TermRender
