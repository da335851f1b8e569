// Single quoting for a remote shell.
#include "OmbryLibrary/sftp/RemoteQuote.h"

namespace OmbryLibrary::RemoteQuote {

std::string singleQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char character : text) {
        if (character == '\'')
            quoted += "'\\''";
        else
            quoted += character;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace OmbryLibrary::RemoteQuote
