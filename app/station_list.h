#pragma once
// The station file "VarkendaleStations.ini": ten named transmissions with everything needed to
// receive them, read once at start-up and never written. A station button hands its record to
// the applier of solo tuning messages.

#include "app/ini_file.h"

#include <QString>
#include <array>

namespace app {

inline constexpr char StationFileName[] = "VarkendaleStations.ini";
inline constexpr int StationCount = 10;
inline constexpr int StationFieldCount = 20;

// Fields 0..19 in the order of a solo tuning message: NIM type, section name, station name,
// Freq, Offset, Doppler, Srate, DVBmode, modulation, Fec, Frame, Pilots, FPlug, Voltage,
// 22kHz, PIDvideo, PIDaudio, CodecVideo, CodecAudio, Format.
using TStationRecord = std::array<QString, StationFieldCount>;
using StationTable = std::array<TStationRecord, StationCount>;

StationTable readStationList(const IniFile& file);

}  // namespace app
