/*
 * Exercises the loading of the packaged fonts from a list of folders, with intact, incomplete,
 * damaged and absent ones. Most tests build a throwaway folder, change its files, and only then
 * construct the resources that read it. Messages go to a string stream, so a test can check both
 * what is reported and that nothing is.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TermRender/resources/RendererResources.h"

namespace TermRender {
namespace {

namespace fs = std::filesystem;

// A private font folder holding copies of the packaged faces.
class FontFolder {
  public:
    // mkdtemp creates the folder and writes its final name over the X's in place, so it needs the
    // string's own writable buffer.
    FontFolder() {
        std::string pattern = (fs::temp_directory_path() / "ombry-fonts-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        for (auto name : RendererResources::faceNames) {
            add(name);
        }
    }
    ~FontFolder() { fs::remove_all(path_); }

    void add(std::string_view name) {
        const std::string file = std::string(name) + ".ttf";
        // Overwriting lets add() be called for a face that is already in the folder; without it
        // copy_file would report an error.
        fs::copy_file(fs::path(RendererResources::packageFontFolder) / file, path_ / file,
                      fs::copy_options::overwrite_existing);
    }
    void remove(std::string_view name) { fs::remove(path_ / (std::string(name) + ".ttf")); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(RendererResourcesTest, GivesTheFourFacesInVariantOrderAtTheRequestedSize) {
    FontFolder folder;
    // A fifth face and a text file join the four: the face is loaded and listed but is not among
    // the faces returned, and the text file is passed over.
    folder.add("JetBrainsMono-Medium");
    std::ofstream(folder.path() / "notes.txt") << "not a font";
    std::ostringstream log;
    // The first folder does not exist. The search goes on to the second, and the empty log checked
    // at the end shows that this is not reported.
    RendererResources resources({folder.path() / "missing", folder.path()}, log);
    const auto faces = resources.resourceFontFaces(26);
    ASSERT_TRUE(faces);
    const char* names[] = {"JetBrainsMono-Regular", "JetBrainsMono-Bold", "JetBrainsMono-Italic",
                           "JetBrainsMono-BoldItalic"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*faces)[i]->postScriptName(), names[i]);
        EXPECT_EQ((*faces)[i]->size(), 26);
    }
    // The loaded names come sorted by name, unlike the faces above, which come in variant order.
    EXPECT_EQ(resources.loadedNames(),
              (std::vector<std::string>{"JetBrainsMono-Bold", "JetBrainsMono-BoldItalic",
                                        "JetBrainsMono-Italic", "JetBrainsMono-Medium",
                                        "JetBrainsMono-Regular"}));
    EXPECT_EQ(log.str(), "");
}

TEST(RendererResourcesTest, AMissingFaceStaysMissingForTheLifeOfTheResources) {
    FontFolder folder;
    folder.remove("JetBrainsMono-Italic");
    std::ostringstream log;
    RendererResources resources({folder.path()}, log);
    EXPECT_FALSE(resources.resourceFontFaces(26));
    // Putting the file back changes nothing for this object. The size not asked for before fails
    // as well, so the failure is not tied to one size.
    folder.add("JetBrainsMono-Italic");
    EXPECT_FALSE(resources.resourceFontFaces(13));
    EXPECT_FALSE(resources.resourceFontFaces(26));
}

TEST(RendererResourcesTest, DamagedFilesAreSkipped) {
    FontFolder folder;
    // Truncating leaves a file with the right name and no font in it; with one of the four faces
    // unusable, none are given.
    std::ofstream(folder.path() / "JetBrainsMono-Bold.ttf", std::ios::trunc) << "garbage";
    std::ostringstream log;
    RendererResources resources({folder.path()}, log);
    EXPECT_FALSE(resources.resourceFontFaces(26));
}

TEST(RendererResourcesTest, NoFontFolderMeansNoFacesAndOneNote) {
    std::ostringstream log;
    RendererResources resources({"/nonexistent/share/ombry/fonts/JetBrainsMono"}, log);
    EXPECT_FALSE(resources.resourceFontFaces(26));
    // The second request fails too but adds no second message, as the log comparison shows.
    EXPECT_FALSE(resources.resourceFontFaces(13));
    EXPECT_EQ(log.str(),
              "Ombry: unable to find the renderer's resource fonts; using the system monospaced "
              "font.\n");
}

TEST(RendererResourcesTest, TheProcessResourcesFindThePackagedFont) {
    const auto faces = RendererResources::shared().resourceFontFaces(20);
    ASSERT_TRUE(faces);
    EXPECT_EQ((*faces)[0]->familyName(), "JetBrains Mono");
}

}  // namespace
}  // namespace TermRender
