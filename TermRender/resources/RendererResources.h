#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TermRender/fonts/Font.h"

namespace TermRender {

// The renderer's resource fonts: the four JetBrains Mono faces the glyph atlas uses when the
// font configuration names no family. The font folder is the first candidate that exists: the
// "fonts/JetBrainsMono" folder of Ombry's data folder (share/ombry) beside the program, then the folder of the Debian package fonts-jetbrains-mono. Its ".ttf" files are read once,
// on first use, and kept for the life of this object, whatever happens to the files later.
// Without a folder there are no resource faces (said once on the log) and the atlas uses the
// system's monospaced font. Safe from any thread.
class RendererResources {
  public:
    static constexpr std::string_view fontSubfolder = "fonts/JetBrainsMono";
    static constexpr std::string_view packageFontFolder =
        "/usr/share/fonts/truetype/jetbrains-mono";
    static constexpr std::string_view fontExtension = ".ttf";
    // The faces in variant order: regular, bold, italic, bold italic.
    static constexpr std::array<std::string_view, 4> faceNames = {
        "JetBrainsMono-Regular", "JetBrainsMono-Bold", "JetBrainsMono-Italic",
        "JetBrainsMono-BoldItalic"};
    using Faces = std::array<std::shared_ptr<Font>, 4>;

    // The process's resources, searched beside the running program.
    static RendererResources& shared();
    // Resources from the given font folder candidates, tried in order; notes go to `log`.
    RendererResources(std::vector<std::filesystem::path> fontFolderCandidates, std::ostream& log);

    // The four faces at pixelSize, or absent when any of them is missing.
    std::optional<Faces> resourceFontFaces(double pixelSize);
    // The names (file names without extension) of every face read from the folder.
    std::vector<std::string> loadedNames();

  private:
    void loadOnce();

    std::vector<std::filesystem::path> candidates_;
    std::ostream& log_;
    std::mutex lock_;
    bool loaded_ = false;
    std::map<std::string, FontSource, std::less<>> sources_;
};

}  // namespace TermRender
