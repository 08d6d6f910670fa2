#pragma once
// Builds PSI sections and transport packets for the stream tests.

#include "stream/psi_section.h"
#include "stream/ts_block.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tsb {

using Bytes = std::vector<uint8_t>;
using Packet = stream::TsPacket;

// A long-form section: table id, the length field for `body` + CRC, the body, the CRC.
// `body` begins with the byte after the length field (table id extension ...).
inline Bytes section(uint8_t tableId, const Bytes& body, bool goodCrc = true) {
    Bytes s{tableId, 0xB0, 0};
    s.insert(s.end(), body.begin(), body.end());
    stream::sealSection(s);
    if (!goodCrc)
        s.back() ^= 0x1;
    return s;
}

// A section whose bytes were changed after it was made: its CRC made right again.
inline Bytes withFreshCrc(Bytes s) {
    s.resize(s.size() - 4);
    stream::appendCrc(s);
    return s;
}

inline void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v & 0xFF));
}

// Table id extension, version byte (version, current), section number, last section number.
inline Bytes header(uint16_t extension, uint8_t version = 0, bool current = true, uint8_t number = 0, uint8_t last = 0) {
    Bytes b;
    put16(b, extension);
    b.push_back(static_cast<uint8_t>(0xC0 | ((version & 0x1F) << 1) | (current ? 1 : 0)));
    b.push_back(number);
    b.push_back(last);
    return b;
}

inline Bytes pat(const std::vector<std::pair<uint16_t, uint16_t>>& programs, uint16_t tsid = 1, uint8_t version = 0,
                 bool goodCrc = true) {
    Bytes body = header(tsid, version);
    for (const auto& [number, pid] : programs) {
        put16(body, number);
        put16(body, static_cast<uint16_t>(0xE000 | pid));
    }
    return section(0x00, body, goodCrc);
}

struct Es {
    uint8_t type;
    uint16_t pid;
    Bytes descriptors;
};

inline Bytes pmt(uint16_t program, uint16_t pcrPid, const std::vector<Es>& streams, uint8_t version = 0,
                 bool goodCrc = true, const Bytes& programInfo = {}) {
    Bytes body = header(program, version);
    put16(body, static_cast<uint16_t>(0xE000 | pcrPid));
    put16(body, static_cast<uint16_t>(0xF000 | programInfo.size()));
    body.insert(body.end(), programInfo.begin(), programInfo.end());
    for (const Es& es : streams) {
        body.push_back(es.type);
        put16(body, static_cast<uint16_t>(0xE000 | es.pid));
        put16(body, static_cast<uint16_t>(0xF000 | es.descriptors.size()));
        body.insert(body.end(), es.descriptors.begin(), es.descriptors.end());
    }
    return section(0x02, body, goodCrc);
}

inline Bytes descriptor(uint8_t tag, const Bytes& body) {
    Bytes d{tag, static_cast<uint8_t>(body.size())};
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes serviceDescriptor(uint8_t type, const std::string& provider, const std::string& name) {
    Bytes b{type, static_cast<uint8_t>(provider.size())};
    b.insert(b.end(), provider.begin(), provider.end());
    b.push_back(static_cast<uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    return descriptor(0x48, b);
}

struct Service {
    uint16_t id;
    Bytes descriptors;
};

inline Bytes sdt(const std::vector<Service>& services, uint8_t number = 0, uint8_t last = 0, uint8_t tableId = 0x42,
                 bool goodCrc = true) {
    Bytes body = header(1, 0, true, number, last);
    put16(body, 0x0001);  // original network id
    body.push_back(0xFF);
    for (const Service& s : services) {
        put16(body, s.id);
        body.push_back(0xFC);
        put16(body, static_cast<uint16_t>(0x8000 | s.descriptors.size()));  // running, loop length
        body.insert(body.end(), s.descriptors.begin(), s.descriptors.end());
    }
    return section(tableId, body, goodCrc);
}

// The section cut into packets of `pid`; the first carries the pointer field 0 and at most
// `firstPayload` section bytes. The rest of each packet is stuffing.
inline std::vector<Packet> packets(uint16_t pid, const Bytes& s, size_t firstPayload = 183) {
    uint8_t cc = 0;
    return stream::packetiseSection(pid, s, cc, firstPayload);
}

// Sections back to back in the packets of `pid`, as a multiplexer packs them.
inline std::vector<Packet> packed(uint16_t pid, const std::vector<Bytes>& sections) {
    uint8_t cc = 0;
    return stream::packetiseSections(pid, sections, cc);
}

// A packet with an adaptation field of `fieldLength` bytes (flags 0) and the rest payload.
inline Packet adaptationPacket(uint16_t pid, uint8_t control, uint8_t fieldLength) {
    Packet p;
    p.fill(0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>(pid >> 8);
    p[2] = static_cast<uint8_t>(pid & 0xFF);
    p[3] = static_cast<uint8_t>(control << 4);
    p[4] = fieldLength;
    if (fieldLength > 0)
        p[5] = 0x00;
    return p;
}

inline Packet nullPacket() {
    Packet p;
    p.fill(0xFF);
    p[0] = 0x47;
    p[1] = 0x1F;
    p[2] = 0xFF;
    p[3] = 0x10;
    return p;
}

// A clock reference `pcr` (90 kHz) on `pid`, the discontinuity indicator set where `discontinuity`.
inline Packet clockPacket(uint16_t pid, uint64_t pcr, bool discontinuity = false) {
    Packet p;
    p.fill(0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>(pid >> 8);
    p[2] = static_cast<uint8_t>(pid & 0xFF);
    p[3] = 0x30;
    p[4] = 7;
    p[5] = static_cast<uint8_t>(0x10 | (discontinuity ? 0x80 : 0));
    for (int k = 0; k < 4; ++k)
        p[size_t(6 + k)] = static_cast<uint8_t>(pcr >> (25 - 8 * k));
    p[10] = static_cast<uint8_t>(((pcr & 1) << 7) | 0x7E);
    return p;
}

}  // namespace tsb
