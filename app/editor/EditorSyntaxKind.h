// The colouring an editor window gives its text, decided once from the file's name.
#pragma once

#include <QString>

namespace Ombry {

enum class SyntaxKind { gitMessage, gitRebase, shell, plain };

// Git's message files and rebase list by exact name; shell scripts by extension (any case) or
// the start-up file names; everything else plain.
SyntaxKind syntaxKindOf(const QString& path);

}  // namespace Ombry
