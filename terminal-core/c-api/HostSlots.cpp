// The stream's host slots as forwarders to the host's C callbacks: each converts the core's
// record into the C record, calls the host with the terminal and its user data, and converts
// what the host answers back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "base/CoreLog.h"
#include "c-api/TerminalHandle.h"
#include "zaririrovi.h"

using namespace zaririrovi;

static_assert(sizeof(TesseltDeviceAttributes) == 160);
static_assert(offsetof(TesseltDeviceAttributes, feature_count) == 136);
static_assert(offsetof(TesseltDeviceAttributes, device_type) == 144);
static_assert(offsetof(TesseltDeviceAttributes, unit_id) == 152);
static_assert(offsetof(TesseltResizeRequest, value) == 8);
static_assert(offsetof(TesseltUnrecognizedSequence, capture) == 8);
static_assert(offsetof(TesseltClipboardWriteReply, remember) == 12);
static_assert(offsetof(TesseltClipboardReadReply, remember) == 48);

namespace {

constexpr uint8_t kEmpty[1] = {0};

TesseltString cString(std::string_view text) {
    if (text.empty()) return TesseltString{kEmpty, 0};
    return TesseltString{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string_view view(const TesseltString& text) {
    if (text.ptr == nullptr) return {};
    return {reinterpret_cast<const char*>(text.ptr), static_cast<size_t>(text.len)};
}

// A host reply struct is taken when its size covers the known fields and every byte from
// `zeroFrom` up to its size is zero.
bool replyAcceptable(const void* reply, uint64_t minimum, uint64_t zeroFrom) {
    if (reply == nullptr) return false;
    uint64_t size = 0;
    std::memcpy(&size, reply, sizeof size);
    if (size < minimum) return false;
    const auto* bytes = static_cast<const uint8_t*>(reply);
    for (uint64_t i = zeroFrom; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// Host arrays converted from core arrays: a few on the stack, more from the terminal's
// allocator.
template <typename T, size_t Inline>
class ConvertedArray {
  public:
    explicit ConvertedArray(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~ConvertedArray() { allocator_.deallocateArray(heap_, heapCount_); }
    ConvertedArray(const ConvertedArray&) = delete;
    ConvertedArray& operator=(const ConvertedArray&) = delete;

    // Room for count values (called once); false when the allocator has none.
    bool resize(size_t count) noexcept {
        count_ = count;
        if (count <= Inline) return true;
        heap_ = allocator_.allocateArray<T>(count);
        if (heap_ == nullptr) return false;
        heapCount_ = count;
        std::uninitialized_value_construct_n(heap_, count);
        return true;
    }
    T* data() noexcept { return count_ <= Inline ? stack_ : heap_; }
    size_t size() const noexcept { return count_; }

  private:
    static_assert(std::is_trivially_destructible_v<T>);
    Allocator& allocator_;
    T stack_[Inline] = {};
    T* heap_ = nullptr;
    size_t heapCount_ = 0;
    size_t count_ = 0;
};

struct WriteRequestToken {
    const ClipboardWriteCompletion* completion;
};

void completeWrite(const TesseltClipboardWriteRequest* request,
                   const TesseltClipboardWriteReply* reply) {
    if (request == nullptr || request->token == nullptr) return;
    const auto* token = static_cast<const WriteRequestToken*>(request->token);
    ClipboardWriteReply answer;
    if (replyAcceptable(reply, 13, 16) && reply->status <= TESSELT_CLIPBOARD_WRITE_FAILED) {
        answer.status = static_cast<ClipboardWriteStatus>(reply->status);
        answer.remember = reply->status == TESSELT_CLIPBOARD_WRITE_DONE && reply->remember != 0;
    }
    (*token->completion)(answer);
}

struct ReadRequestToken {
    const ClipboardReadCompletion* completion;
    Allocator* allocator;  // the terminal's, for the converted reply
};

void completeRead(const TesseltClipboardReadRequest* request,
                  const TesseltClipboardReadReply* reply) {
    if (request == nullptr || request->token == nullptr) return;
    const auto* token = static_cast<const ReadRequestToken*>(request->token);
    ClipboardReadReply answer;
    if (!replyAcceptable(reply, 49, 56) || reply->status > TESSELT_CLIPBOARD_READ_FAILED) {
        (*token->completion)(answer);
        return;
    }
    answer.status = static_cast<ClipboardReadStatus>(reply->status);
    if (answer.status != ClipboardReadStatus::data) {
        (*token->completion)(answer);
        return;
    }
    ConvertedArray<ClipboardItem, 8> items(*token->allocator);
    ConvertedArray<std::string_view, 8> offered(*token->allocator);
    const size_t itemCount = reply->items == nullptr ? 0 : reply->item_count;
    const size_t offeredCount = reply->offered_mime_types == nullptr ? 0 : reply->offered_count;
    if (!items.resize(itemCount) || !offered.resize(offeredCount)) {
        logMessage(LogLevel::warning, "terminal_c", "out of memory converting clipboard read reply");
        return;
    }
    for (size_t i = 0; i < itemCount; ++i) {
        items.data()[i] = ClipboardItem{view(reply->items[i].mime_type), view(reply->items[i].data)};
    }
    for (size_t i = 0; i < offeredCount; ++i) offered.data()[i] = view(reply->offered_mime_types[i]);
    answer.items = {items.data(), itemCount};
    answer.offeredMimeTypes = {offered.data(), offeredCount};
    answer.remember = reply->remember != 0;
    (*token->completion)(answer);
}

void writeToHost(void* context, const uint8_t* bytes, size_t length) {
    static_cast<TesseltTerminalObject*>(context)->writeToProgram(bytes, length);
}

}  // namespace

void TesseltTerminalObject::installHostSlots() noexcept {
    StreamHost& host = handler().host;
    TesseltTerminalObject* self = this;
    host.writePty = ReplySink{self, &writeToHost};
    host.bell = [self] {
        if (auto cb = self->callbacks.bell) cb(self, self->callbacks.userdata);
    };
    host.desktopNotification = [self](const DesktopNotification& n) {
        if (auto cb = self->callbacks.desktopNotification) {
            const TesseltDesktopNotification record{cString(n.title), cString(n.body)};
            cb(self, self->callbacks.userdata, &record);
        }
    };
    host.colorSchemeQuery = [self]() -> std::optional<uint32_t> {
        uint32_t dark = 0;
        auto cb = self->callbacks.colorScheme;
        if (cb == nullptr || !cb(self, self->callbacks.userdata, &dark) || dark > 1) {
            return std::nullopt;
        }
        return dark;
    };
    host.deviceAttributesQuery = [self](DeviceAttributes& out) {
        auto cb = self->callbacks.deviceAttributes;
        if (cb == nullptr) return false;
        TesseltDeviceAttributes answer;
        std::memset(&answer, 0, sizeof answer);
        if (!cb(self, self->callbacks.userdata, &answer)) return false;
        const size_t count = std::min<uint64_t>(answer.feature_count, 64);
        std::memcpy(self->deviceFeatures, answer.features, count * sizeof(uint16_t));
        out.conformanceLevel = answer.conformance_level;
        out.features = std::span<const uint16_t>(self->deviceFeatures, count);
        out.deviceType = answer.device_type;
        out.firmwareVersion = answer.firmware_version;
        out.thirdNumber = answer.rom_cartridge;
        out.unitId = answer.unit_id;
        return true;
    };
    host.answerback = [self]() -> std::string_view {
        auto cb = self->callbacks.enquiry;
        return cb == nullptr ? std::string_view{} : view(cb(self, self->callbacks.userdata));
    };
    host.sizeQuery = [self]() -> std::optional<SizeReport> {
        auto cb = self->callbacks.size;
        TesseltSizeReportSize size{};
        if (cb == nullptr || !cb(self, self->callbacks.userdata, &size)) return std::nullopt;
        return SizeReport{size.rows, size.cols, size.cell_width, size.cell_height};
    };
    host.titleChanged = [self] {
        if (auto cb = self->callbacks.titleChanged) cb(self, self->callbacks.userdata);
    };
    host.pwdChanged = [self] {
        if (auto cb = self->callbacks.pwdChanged) cb(self, self->callbacks.userdata);
    };
    host.progressReport = [self](const ProgressRecord& report) {
        if (auto cb = self->callbacks.progress) {
            TesseltProgressReport record{};
            record.state = static_cast<uint32_t>(report.state);
            record.progress = report.progress;
            cb(self, self->callbacks.userdata, &record);
        }
    };
    host.semanticPromptReport = [self](const SemanticPromptRecord& prompt) {
        if (auto cb = self->callbacks.semanticPrompt) {
            TesseltSemanticPrompt record{};
            record.kind = static_cast<uint32_t>(prompt.kind);
            record.prompt_kind = prompt.promptKind;
            record.exit_status_present = prompt.exitStatusPresent;
            record.exit_status = prompt.exitStatus;
            record.command_line = cString(prompt.commandLine);
            record.error_text = cString(prompt.errorText);
            cb(self, self->callbacks.userdata, &record);
        }
    };
    host.resetNotification = [self] {
        if (auto cb = self->callbacks.fullReset) cb(self, self->callbacks.userdata);
    };
    host.resizeRequest = [self](const ResizeRequestRecord& request) {
        if (auto cb = self->callbacks.resizeRequest) {
            TesseltResizeRequest record{};
            record.kind = request.kind;
            record.value.cells.rows = request.rows;
            record.value.cells.cols = request.cols;
            cb(self, self->callbacks.userdata, &record);
        }
    };
    host.xtversionName = [self]() -> std::string_view {
        auto cb = self->callbacks.xtversion;
        return cb == nullptr ? std::string_view{} : view(cb(self, self->callbacks.userdata));
    };
    host.synchronizedOutputChanged = [self](bool enabled) {
        if (auto cb = self->callbacks.synchronizedOutput) {
            cb(self, self->callbacks.userdata, enabled);
        }
    };

    // Effects that exist only while their callback is set.
    host.agentStatus = nullptr;
    if (callbacks.agentStatus != nullptr) {
        host.agentStatus = [self](const AgentStatusReport& report) {
            TesseltAgentStatus record{};
            record.state = static_cast<uint32_t>(report.state);
            record.kind = static_cast<uint32_t>(report.kind);
            record.progress = report.progress;
            record.id = cString(report.id);
            record.app = cString(report.app);
            record.title = cString(report.title);
            record.message = cString(report.message);
            if (auto cb = self->callbacks.agentStatus) cb(self, self->callbacks.userdata, &record);
        };
    }
    host.unhandledSequence = nullptr;
    if (callbacks.unrecognized != nullptr) {
        host.unhandledSequence = [self](const UnhandledSequenceRecord& sequence) {
            TesseltUnrecognizedSequence record{};
            record.kind = static_cast<uint32_t>(sequence.kind);
            record.capture.truncated = sequence.truncated;
            record.capture.data = cString(sequence.data);
            record.capture.terminated_by_bel = sequence.terminatedByBel ? 1 : 0;
            if (auto cb = self->callbacks.unrecognized) cb(self, self->callbacks.userdata, &record);
        };
    }
    host.clipboardWrite = nullptr;
    if (callbacks.clipboardWrite != nullptr) {
        host.clipboardWrite = [self](const ClipboardWriteRequest& request,
                                     const ClipboardWriteCompletion& completion) {
            ConvertedArray<TesseltClipboardItem, 4> items(self->allocator);
            if (!items.resize(request.items.size())) {
                completion(ClipboardWriteReply{ClipboardWriteStatus::failed, false});
                return;
            }
            for (size_t i = 0; i < request.items.size(); ++i) {
                items.data()[i] = TesseltClipboardItem{cString(request.items[i].mimeType),
                                                       cString(request.items[i].data)};
            }
            WriteRequestToken token{&completion};
            TesseltClipboardWriteRequest record{};
            record.clipboard = static_cast<uint32_t>(request.clipboard);
            record.items = items.data();
            record.item_count = items.size();
            record.name = cString(request.name);
            record.granted = request.granted;
            record.password_given = request.passwordGiven;
            record.token = &token;
            record.complete = &completeWrite;
            if (auto cb = self->callbacks.clipboardWrite) {
                cb(self, self->callbacks.userdata, &record);
            }
        };
    }
    host.clipboardRead = nullptr;
    if (callbacks.clipboardRead != nullptr) {
        host.clipboardRead = [self](const ClipboardReadRequest& request,
                                    const ClipboardReadCompletion& completion) {
            ConvertedArray<TesseltString, 8> types(self->allocator);
            if (!types.resize(request.mimeTypes.size())) {
                logMessage(LogLevel::warning, "terminal_c",
                           "out of memory converting clipboard read request");
                return;
            }
            for (size_t i = 0; i < request.mimeTypes.size(); ++i) {
                types.data()[i] = cString(request.mimeTypes[i]);
            }
            ReadRequestToken token{&completion, &self->allocator};
            TesseltClipboardReadRequest record{};
            record.clipboard = static_cast<uint32_t>(request.clipboard);
            record.mime_types = types.data();
            record.mime_type_count = types.size();
            record.list = request.list;
            record.name = cString(request.name);
            record.granted = request.granted;
            record.password_given = request.passwordGiven;
            record.token = &token;
            record.complete = &completeRead;
            if (auto cb = self->callbacks.clipboardRead) {
                cb(self, self->callbacks.userdata, &record);
            }
        };
    }
}
