// The PAM conversation: questions to the host's prompt, answers in wiped memory.
#include "VarekSecurity/auth/PamAuthentication.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "VarekSecurity/auth/FaillockNotice.h"

namespace VarekSecurity {
namespace {

// Room for the strings of one passwd entry. An entry that needs more makes getpwuid_r fail, and
// realUserAccount then returns nothing.
constexpr std::size_t passwdBufferBytes = 16'384;

// State that run shares with converse through PAM's data pointer. It lives on the stack of run, so
// it must outlast the PAM handle; converse and ask record the ending and the lockout in it, and
// run reads them afterwards.
struct Conversation {
    std::string reason;
    std::string account;
    std::shared_ptr<PasswordPrompt> prompt;
    std::shared_ptr<PlatformAuthContext> context;
    PamAuthentication::ConversationEnd end = PamAuthentication::ConversationEnd::completed;
    bool accountLocked = false;
};

// Frees replies PAM will not take, wiping what they hold.
void dropReplies(pam_response* replies, int count) {
    if (replies == nullptr) return;
    for (int index = 0; index < count; ++index) {
        // The array comes zeroed from calloc, so entries for notes and for questions not yet
        // answered hold null and are skipped.
        if (replies[index].resp != nullptr) {
            OmbryCrypto::cleanse(replies[index].resp, std::strlen(replies[index].resp));
            std::free(replies[index].resp);
        }
    }
    std::free(replies);
}

// Asks the prompt one question; the reply text is malloc'd for PAM, which wipes and frees it.
int ask(Conversation& conversation, const pam_message& message, pam_response& reply) {
    using End = PamAuthentication::ConversationEnd;
    if (!conversation.prompt) {
        conversation.end = End::noPrompt;
        return PAM_CONV_ERR;
    }
    // Shared because this thread, the host's prompt and the context's dismissal all hold the
    // request, and any of them may let go last.
    auto request = std::make_shared<PasswordRequest>(
        PasswordRequest::Content{conversation.reason, message.msg != nullptr ? message.msg : "",
                                 conversation.account, message.msg_style == PAM_PROMPT_ECHO_ON});
    // Ending the context from now on dismisses this question.
    if (!conversation.context->setDismissal([request] { request->dismiss(); })) {
        // The context had ended already, so the question is never presented.
        conversation.end = End::dismissed;
        return PAM_CONV_ERR;
    }
    // Presented only after the dismissal is set. If the context ends between the two steps, the
    // request is already dismissed and the wait below returns at once.
    conversation.prompt->present(request);
    OmbryCrypto::SecretBytes answer;
    // Blocks the thread that runs PAM until the person or a dismissal ends the request.
    const auto how = request->wait(answer);
    // The question is over: clearing the dismissal releases its hold on the request and keeps a
    // later invalidate from reaching it.
    conversation.context->setDismissal(nullptr);
    switch (how) {
        case PasswordRequest::End::answered:
            break;
        case PasswordRequest::End::canceled:
            conversation.end = End::userCanceled;
            return PAM_CONV_ERR;
        case PasswordRequest::End::tooLong:
            conversation.end = End::tooLong;
            return PAM_CONV_ERR;
        // Covers dismissed; pending cannot arrive here, because wait returns only after the
        // request has ended.
        default:
            conversation.end = End::dismissed;
            return PAM_CONV_ERR;
    }
    // PAM expects a C string, so one zero byte follows the answer: 8 characters take 9 bytes. It
    // must come from the malloc family because PAM releases it with free.
    auto* text = static_cast<char*>(std::calloc(answer.size() + 1, 1));
    if (text == nullptr) return PAM_BUF_ERR;
    std::memcpy(text, answer.data(), answer.size());
    reply.resp = text;
    return PAM_SUCCESS;
}

// The callback PAM invokes from inside pam_authenticate, possibly several times in one run. The
// replies must line up with the messages by index, so notes keep an empty entry.
extern "C" int converse(int count, const pam_message** messages, pam_response** replies,
                        void* data) {
    auto& conversation = *static_cast<Conversation*>(data);
    // Checked before count sizes the allocation and bounds the loop.
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    auto* answers = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (answers == nullptr) return PAM_BUF_ERR;
    for (int index = 0; index < count; ++index) {
        const auto& message = *messages[index];
        // Notes and errors of the modules need no answer; a lockout shows only in its note.
        if (message.msg_style != PAM_PROMPT_ECHO_OFF && message.msg_style != PAM_PROMPT_ECHO_ON) {
            if (message.msg != nullptr && isFaillockNotice(message.msg)) {
                conversation.accountLocked = true;
            }
            continue;
        }
        const int status = ask(conversation, message, answers[index]);
        // One failed question abandons the whole round. If the second of two is cancelled, the
        // first answer is wiped and freed here and *replies stays unset, so PAM receives nothing
        // it would have to free.
        if (status != PAM_SUCCESS) {
            dropReplies(answers, count);
            return status;
        }
    }
    *replies = answers;
    // From here on PAM owns the array and its texts.
    return PAM_SUCCESS;
}

}  // namespace

// Blocks until the stack has finished, so it belongs on a thread that may wait for a person. The
// conversation's ending is returned beside the status because a cancelled, dismissed or overlong
// answer all reach PAM as the same PAM_CONV_ERR.
PamAuthentication::Result PamAuthentication::run(const PamConfiguration& configuration,
                                                 const std::string& account,
                                                 const std::string& reason,
                                                 std::shared_ptr<PasswordPrompt> prompt,
                                                 std::shared_ptr<PlatformAuthContext> context) {
    Conversation conversation{
        reason, account, std::move(prompt), std::move(context), ConversationEnd::completed, false};
    const pam_conv exchange{converse, &conversation};
    pam_handle_t* handle = nullptr;
    // Kept in a named local so that the pointer from c_str() stays valid during the call below.
    // Without a folder, null is passed instead and PAM uses its system configuration.
    const std::string folder = configuration.folder ? configuration.folder->string() : "";
    int status = pam_start_confdir(configuration.service.c_str(), account.c_str(), &exchange,
                                   configuration.folder ? folder.c_str() : nullptr, &handle);
    // No question has been asked at this point, so the conversation still reads completed and the
    // status alone decides the error.
    if (status != PAM_SUCCESS) return {status, conversation.end, false};
    // An account without a password never confirms an owner.
    status = pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    // Ends the transaction and wipes the token it kept.
    pam_end(handle, status);
    return {status, conversation.end, conversation.accountLocked};
}

std::optional<std::string> realUserAccount() {
    std::vector<char> buffer(passwdBufferBytes);
    passwd entry{};
    passwd* found = nullptr;
    // getuid gives the real user even when the effective one differs. A missing entry is not an
    // error for getpwuid_r: it returns 0 and leaves found null, hence the separate test.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr) {
        return std::nullopt;
    }
    // Copied, because pw_name points into the buffer that is released on return.
    return std::string(found->pw_name);
}

}  // namespace VarekSecurity
