/*
 * Turns a failed transfer into an error that carries a failure case, the client's numeric code and
 * a sentence for the user. fromClientCode sorts a libcurl code into a case, and the constructor
 * then builds the sentence for that case. Each sentence ends by saying that nothing was installed,
 * so the error fits only failures that leave no model behind.
 */
#include "OmbryLibrary/ai/localmodel/ModelDownloadError.h"

#include <curl/curl.h>

namespace OmbryLibrary {

namespace {

// The reason is used only for the case other; the remaining cases have fixed wording. An empty
// reason gives "The model download failed (unknown error). Nothing was installed."
std::string downloadFailureSentence(ModelDownloadFailureCase failureCase, const std::string& reason) {
    constexpr const char* nothing = " Nothing was installed.";
    switch (failureCase) {
        case ModelDownloadFailureCase::noConnection:
            // The std::string wrapper is needed because two C strings cannot be joined with +.
            return std::string("Could not connect to the model server (no network connection, or "
                               "the server refused it).") +
                   nothing;
        case ModelDownloadFailureCase::nameNotResolved:
            return std::string("The model server's name could not be resolved: check the network "
                               "connection.") +
                   nothing;
        case ModelDownloadFailureCase::timedOut:
            return std::string("The model download timed out: the server sent almost nothing for "
                               "too long.") +
                   nothing;
        case ModelDownloadFailureCase::tooSlow:
            return std::string("The model download was too slow to finish in reasonable time, so "
                               "it was stopped.") +
                   nothing;
        case ModelDownloadFailureCase::cutOff:
            return std::string("The connection to the model server closed before the file was "
                               "complete.") +
                   nothing;
        case ModelDownloadFailureCase::insecure:
            return std::string("The model server's secure connection could not be verified.") +
                   nothing;
        case ModelDownloadFailureCase::notHTTPS:
            return std::string("The model server sent the download to an address that is not "
                               "https, which is refused.") +
                   nothing;
        case ModelDownloadFailureCase::other:
            break;
    }
    return "The model download failed (" + (reason.empty() ? std::string("unknown error") : reason) +
           ")." + nothing;
}

// Several codes share a case when the user would be told the same thing. No code maps to tooSlow,
// so an error with that case has to be made through the constructor.
ModelDownloadFailureCase downloadFailureCaseOf(int clientCode) {
    switch (static_cast<CURLcode>(clientCode)) {
        case CURLE_COULDNT_CONNECT:
            return ModelDownloadFailureCase::noConnection;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ModelDownloadFailureCase::nameNotResolved;
        // libcurl uses this one code both for an overall time limit and for a transfer that stays
        // below its low-speed limit.
        case CURLE_OPERATION_TIMEDOUT:
            return ModelDownloadFailureCase::timedOut;
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return ModelDownloadFailureCase::cutOff;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return ModelDownloadFailureCase::insecure;
        // libcurl gives this code when an address, including a redirect's target, uses a protocol
        // the transfer does not allow.
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ModelDownloadFailureCase::notHTTPS;
        // Codes not listed land here, and their sentence then depends on the reason passed along.
        default:
            return ModelDownloadFailureCase::other;
    }
}

}  // namespace

// The base keeps the case and the code but not the reason, which survives only inside the message.
ModelDownloadError::ModelDownloadError(Case failureCase, int clientCode, const std::string& reason)
    : CaseFailure(failureCase, clientCode), message_(downloadFailureSentence(failureCase, reason)) {}

ModelDownloadError ModelDownloadError::fromClientCode(int clientCode, const std::string& reason) {
    return ModelDownloadError(downloadFailureCaseOf(clientCode), clientCode, reason);
}

}  // namespace OmbryLibrary
