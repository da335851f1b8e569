/*
 * Picks one font folder, keeps the usable faces found there under their file stems, and opens
 * fonts from them on request. Both queries take the lock before calling loadOnce, which does no
 * locking itself and needs it held for loaded_ and sources_. The stored sources carry no size, so
 * each request for faces opens them again at its own pixel size.
 */
#include "TermRender/resources/RendererResources.h"

#include <iostream>
#include <system_error>

#include "common/InstalledData.h"

namespace TermRender {

namespace {

std::vector<std::filesystem::path> defaultCandidates() {
    std::vector<std::filesystem::path> candidates;
    for (const auto& folder : OmbryCommon::installedDataFolders()) {
        candidates.push_back(folder / RendererResources::fontSubfolder);
    }
    candidates.emplace_back(RendererResources::packageFontFolder);
    return candidates;
}

}  // namespace

RendererResources& RendererResources::shared() {
    static RendererResources resources(defaultCandidates(), std::cerr);
    return resources;
}

// The log is kept by reference and first written during loading, so the stream must outlive this
// object.
RendererResources::RendererResources(std::vector<std::filesystem::path> fontFolderCandidates,
                                     std::ostream& log)
    : candidates_(std::move(fontFolderCandidates)), log_(log) {}

void RendererResources::loadOnce() {
    if (loaded_) {
        return;
    }
    // Set before the search, so a search that finds nothing is not repeated and its note is logged
    // once.
    loaded_ = true;
    std::error_code error;
    const std::filesystem::path* folder = nullptr;
    for (const auto& candidate : candidates_) {
        // The first directory wins even if it holds no usable face; a missing candidate gives
        // false here instead of throwing.
        if (std::filesystem::is_directory(candidate, error)) {
            folder = &candidate;
            break;
        }
    }
    if (!folder) {
        log_ << "Ombry: unable to find the renderer's resource fonts; using the system "
                "monospaced font.\n";
        return;
    }
    for (std::filesystem::directory_iterator entry(*folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const auto& path = entry->path();
        // The comparison is case-sensitive: "A.ttf" is read, "A.TTF" is skipped.
        if (path.extension() != fontExtension) {
            continue;
        }
        FontSource source{FontBytes::ofFile(path), 0, path.string()};
        if (Font::holdsFace(source)) {
            sources_.emplace(path.stem().string(), std::move(source));
        }
    }
    if (error) {
        sources_.clear();  // a folder that cannot be listed gives no faces at all
    }
}

std::optional<RendererResources::Faces> RendererResources::resourceFontFaces(double pixelSize) {
    std::lock_guard guard(lock_);
    loadOnce();
    Faces faces;
    for (std::size_t i = 0; i < faceNames.size(); ++i) {
        const auto found = sources_.find(faceNames[i]);
        if (found == sources_.end()) {
            // Three faces out of four still give nothing, never a partly filled array.
            return std::nullopt;
        }
        faces[i] = Font::open(found->second, pixelSize);
    }
    return faces;
}

std::vector<std::string> RendererResources::loadedNames() {
    std::lock_guard guard(lock_);
    loadOnce();
    std::vector<std::string> names;
    for (const auto& [name, source] : sources_) {
        names.push_back(name);
    }
    return names;
}

}  // namespace TermRender
