#pragma once

#include <string>
#include <string_view>

#include "base/Allocator.h"
#include "parser/TerminalStream.h"
#include "stream/DcsState.h"
#include "support/ReplyTestSupport.h"

namespace zaririrovi::testing {

// A stream handler that only answers DCS requests, the way the terminal will: hook, put and
// unhook go to a DcsState; the unhook learns from the parser whether CAN or SUB ended the string.
struct DcsHandler {
    DcsHandler(Allocator& allocator, uint64_t limit) : dcs(limit), allocator_(allocator) {}

    DcsState dcs;
    RecordingSink replies;
    bool sinkInstalled = true;
    std::string terminalName;
    DecrqssSettings settings;
    std::string executed;  // C0 controls the stream executed

    void print(uint32_t) {}
    void printSlice(const uint32_t*, size_t) {}
    void printAsciiRun(const uint8_t*, size_t) {}
    void execute(uint8_t byte) { executed += static_cast<char>(byte); }
    void ignoreDecodedC1(uint32_t) {}
    void csiDispatch(const CsiSequence&) {}
    void escDispatch(const Parser::Esc&) {}
    void oscDispatch(const OscCollected&, uint8_t) {}
    void dcsHook(const Parser::Dcs& d) { dcs.hook(d, allocator_); }
    void dcsPut(uint8_t byte) { dcs.put(byte); }
    void dcsUnhook() {
        dcs.unhook(dcsEndForParserState(parser_->state),
                   sinkInstalled ? replies.sink() : ReplySink{}, terminalName, settings);
    }
    void apcStart() {}
    void apcPut(uint8_t) {}
    void apcPutSlice(const uint8_t*, size_t) {}
    void apcEnd(bool) {}

  protected:
    Allocator& allocator_;
    const Parser* parser_ = nullptr;
};

// The handler with its stream.
class DcsHarness final : public DcsHandler {
  public:
    explicit DcsHarness(Allocator& allocator = heapAllocator(),
                        uint64_t limit = DcsState::defaultLimit)
        : DcsHandler(allocator, limit), stream_(*this) {
        parser_ = &stream_.parser();
    }

    void feed(std::string_view bytes) {
        stream_.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Feeds in pieces of `size` bytes.
    void feedSplit(std::string_view bytes, size_t size) {
        for (size_t i = 0; i < bytes.size(); i += size) feed(bytes.substr(i, size));
    }

  private:
    TerminalStream<DcsHandler> stream_;
};

}  // namespace zaririrovi::testing
