/*
 * Sorts a path into a colouring by its file name alone, without opening the file; the first
 * matching rule wins.
 */
#include "app/editor/EditorSyntaxKind.h"

#include <QFileInfo>
#include <QStringList>

namespace Ombry {

SyntaxKind syntaxKindOf(const QString& path) {
    static const QStringList messageNames{"COMMIT_EDITMSG", "MERGE_MSG", "TAG_EDITMSG",
                                          "SQUASH_MSG", "EDIT_DESCRIPTION"};
    static const QStringList shellExtensions{"sh", "zsh", "bash", "fish", "command"};
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (messageNames.contains(name)) return SyntaxKind::gitMessage;
    if (name == QLatin1String("git-rebase-todo")) return SyntaxKind::gitRebase;
    // "build.SH" matches by its lowered suffix. ".zshrc" has the suffix "zshrc", which is not
    // listed, so start-up files need the prefix tests.
    if (shellExtensions.contains(file.suffix().toLower()) ||
        name.startsWith(QLatin1String("crontab")) || name.startsWith(QLatin1String(".z")) ||
        name.startsWith(QLatin1String(".bash")))
        return SyntaxKind::shell;
    return SyntaxKind::plain;
}

}  // namespace Ombry
