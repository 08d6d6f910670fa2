// Section contents with a correct length field and CRC, so that the decoders behind the
// CRC check see arbitrary PAT, PMT and SDT bodies. The first input byte chooses the table
// and how the section is cut into packets; the rest is the section from its table id on.
#include "psi_fuzz_support.h"
#include "tests/stream/ts_builder.h"

#include "stream/psi_section.h"

#include <algorithm>
#include <vector>

namespace {

using tsb::Packet;

std::vector<uint8_t> withLengthAndCrc(const uint8_t* body, size_t size) {
    std::vector<uint8_t> section(body, body + std::min<size_t>(size, 1019));
    while (section.size() < 3)
        section.push_back(0);
    stream::sealSection(section);
    return section;
}

void feed(stream::PsiParser& psi, const std::vector<Packet>& packets) {
    for (const Packet& p : packets)
        psi.DispatchTsPacket(p.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t choice = data[0];
    const size_t firstPayload = 1 + (choice >> 2) % 183;
    std::vector<uint8_t> section = withLengthAndCrc(data + 1, size - 1);
    stream::PsiParser& psi = fuzzsupport::freshParser();

    switch (choice & 0x03) {
    case 0:  // PAT
        feed(psi, tsb::packets(stream::PatPid, section, firstPayload));
        break;
    case 1: {  // PMT of program 1 on PID 0x100, announced by a good PAT first
        const uint8_t pat[] = {0x00, 0xB0, 0x00, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xE1, 0x00};
        feed(psi, tsb::packets(stream::PatPid, withLengthAndCrc(pat, sizeof pat), 183));
        feed(psi, tsb::packets(0x100, section, firstPayload));
        break;
    }
    case 2:  // SDT
        feed(psi, tsb::packets(stream::SdtPid, section, firstPayload));
        break;
    default: {  // a PAT made from the body, then the same body as the PMT of every program it names
        feed(psi, tsb::packets(stream::PatPid, section, firstPayload));
        for (int i = 0; i < psi.CurrentPat().entryCount; ++i)
            if (psi.CurrentPat().entries[i].programNumber != 0)
                feed(psi, tsb::packets(psi.CurrentPat().entries[i].pid, section, firstPayload));
        break;
    }
    }
    volatile size_t sink = fuzzsupport::walkResults(psi);
    (void)sink;
    return 0;
}
