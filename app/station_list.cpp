/*
 * Reads the ten station records from the station file into a fixed table. Each record takes its
 * NIM type from one shared section and its other fields from its own section "StationN". Any key
 * that is absent falls back to a default.
 */
#include "app/station_list.h"

namespace app {

namespace {

struct StationKey {
    const char* key;
    const char* deflt;
};
// Fields 3 to 19.
constexpr std::array<StationKey, 17> StationKeys{{
    {"Freq", "001255000"},
    {"Offset", "000000000"},
    {"Doppler", "No"},
    {"Srate", "00250"},
    {"DVBmode", "DVB-S2"},
    {"modulation", "QPSK"},
    {"Fec", "5/6"},
    {"Frame", "Long"},
    {"Pilots", "On"},
    {"FPlug", "A"},
    {"Voltage", "0"},
    {"22kHz", "Off"},
    {"PIDvideo", "auto"},
    {"PIDaudio", "auto"},
    {"CodecVideo", "auto"},
    {"CodecAudio", "auto"},
    {"Format", "auto"},
}};

}  // namespace

StationTable readStationList(const IniFile& file) {
    StationTable table;
    const auto read = [&file](const std::string& section, const char* key, const std::string& deflt) {
        return QString::fromStdString(file.readString(section, key, deflt));
    };
    // k runs from 1 to 10, so the sections are Station1 to Station10 while the table index is k-1.
    for (int k = 1; k <= StationCount; ++k) {
        const std::string section = "Station" + std::to_string(k);
        TStationRecord& r = table[k - 1];
        r[0] = read("NIMtype", "NIM", "Serit");
        r[1] = QString::fromStdString(section);
        // The station name defaults to the section name, so Station3 with no Station key shows
        // "Station3".
        r[2] = read(section, "Station", section);
        // The keys fill fields 3 to 19 in table order, so their order must match the record's
        // field order; three fixed fields plus 17 keys make all 20.
        for (size_t i = 0; i < StationKeys.size(); ++i)
            r[3 + i] = read(section, StationKeys[i].key, StationKeys[i].deflt);
    }
    return table;
}

}  // namespace app
