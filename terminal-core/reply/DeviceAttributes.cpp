/*
 * Turns the terminal's identity values into the three DA answers and sends the finished bytes to
 * the reply sink. The formatter appends without testing single steps and returns the builder's
 * status once at the end; the writer sends only on an ok status, so a program gets a whole answer
 * or none.
 */
#include "reply/DeviceAttributes.h"

namespace zaririrovi {

Status formatDeviceAttributes(ReplyBuilder& out, DeviceAttributesKind kind,
                              const DeviceAttributes& attributes) noexcept {
    switch (kind) {
        case DeviceAttributesKind::primary:
            out.append("\x1b[?");
            out.appendDecimal(attributes.conformanceLevel);
            // Each feature brings its own semicolon, so an empty list still ends correctly; the
            // default values give ESC [?62;22c.
            for (uint16_t feature : attributes.features) {
                out.append(';');
                out.appendDecimal(feature);
            }
            out.append('c');
            break;
        case DeviceAttributesKind::secondary:
            out.append("\x1b[>");
            out.appendDecimal(attributes.deviceType);
            out.append(';');
            out.appendDecimal(attributes.firmwareVersion);
            out.append(';');
            out.appendDecimal(attributes.thirdNumber);
            out.append('c');
            break;
        case DeviceAttributesKind::tertiary:
            out.append("\x1bP!|");
            out.appendHexFixed(attributes.unitId, 8);
            out.append("\x1b\\");
            break;
    }
    return out.status();
}

void writeDeviceAttributes(const ReplySink& reply, DeviceAttributesKind kind,
                           const DeviceAttributes& attributes, Allocator& allocator) noexcept {
    if (!reply.installed()) return;
    ReplyBuffer<deviceAttributesInlineSize> out(&allocator);
    if (formatDeviceAttributes(out, kind, attributes).ok()) reply(out.view());
}

}  // namespace zaririrovi
