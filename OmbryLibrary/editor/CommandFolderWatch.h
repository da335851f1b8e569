// Follows an external command file's private folder while an editor has it: the folder is
// watched through the held folder descriptor (so a folder put in its place later is never the
// one watched) for writes, renames, deletions and attribute changes of its entries and of
// itself. Stands in for the pair of event descriptors (folder and file) an editor watch needs:
// an editor that saves by renaming a new file over "command.sh" stays followed.
#pragma once

#include "OmbryLibrary/editor/ExternalCommandFile.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

class CommandFolderWatch final {
  public:
    enum class Change {
        none,           // nothing that concerns the command file
        file,           // "command.sh" was written, replaced, removed or changed its attributes
        folderReplaced  // the folder's path no longer names the held folder, or it was removed
    };

    // Throws ExternalCommandFile::Failure (io) when the watch cannot be made.
    explicit CommandFolderWatch(const ExternalCommandFile& file);
    CommandFolderWatch(const CommandFolderWatch&) = delete;
    CommandFolderWatch& operator=(const CommandFolderWatch&) = delete;

    // Readable when events wait (for a read source or socket notifier); never blocks.
    int descriptor() const { return fd_.get(); }
    // Takes every waiting event and says what they amount to.
    Change drain();

  private:
    const ExternalCommandFile& file_;
    OmbryCommon::OwnedDescriptor fd_;
};

}  // namespace OmbryLibrary
