// The edit command: arguments, one request per file, and the exit status of the replies.
#include "cli/commands/EditCommand.h"

#include <sys/stat.h>

#include "OmbryLibrary/editor/EditArguments.h"
#include "cli/socket/EditorSocketClient.h"

namespace OmbryCLI {
namespace {

using OmbryLibrary::EditArguments;
using OmbryLibrary::EditRequest;
using OmbryLibrary::EditResponse;

// Parses the arguments into a list of files, sends one request per file over the editor socket and
// folds the replies into one exit status. The existence test here is handed to the parser as a
// callback, and the socket and token come from the environment map passed in. A parse error ends
// the run before the socket is looked up. After that the files go one at a time in argument order:
// a refused or discarded file is reported and the rest still go, while a failed exchange ends the
// run.
bool isExistingFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string variable(const std::map<std::string, std::string>& environment, const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

}  // namespace

int EditCommand::run(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment,
                     const std::string& currentDirectory, std::ostream& errors) {
    EditArguments parsed;
    try {
        parsed = EditArguments::parse(arguments, currentDirectory, isExistingFile);
    } catch (const EditArguments::ParseError& error) {
        errors << "ombry edit: " << error.what() << "\n"
               << "usage: ombry edit [-w|--wait] [+line] file[:line[:column]]...\n";
        return usage;
    }
    const std::string socket = variable(environment, "OMBRY_SOCKET");
    if (socket.empty()) {
        errors << "ombry edit: not running in an Ombry shell (OMBRY_SOCKET is not set)\n";
        return failed;
    }
    const EditorSocketClient client(socket);
    // Nothing sets this back to succeeded, so one refused file out of three gives exit status 1
    // even when the last one opens.
    int status = succeeded;
    for (const auto& file : parsed.files) {
        EditRequest request;
        request.token = variable(environment, "OMBRY_TOKEN");
        request.path = file.path;
        request.line = file.line;
        request.column = file.column;
        request.wait = parsed.wait;
        try {
            const EditResponse response = client.send(request);
            if (response.result == EditResponse::Result::refused) {
                errors << "ombry edit: " << file.path << ": "
                       << response.message.value_or("refused") << "\n";
                status = failed;
            } else if (response.result == EditResponse::Result::discarded) {
                errors << "ombry edit: " << file.path << ": discarded\n";
                status = failed;
            }
        } catch (const LineExchange::Failure& error) {
            errors << "ombry edit: " << error.what() << "\n";
            // Requests for earlier files have already been answered by now and are not undone;
            // later files are not tried.
            return failed;
        }
    }
    return status;
}

}  // namespace OmbryCLI
