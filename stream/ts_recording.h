#pragma once
// The recording of the transport stream: the raw blocks, in a file named by the callsign
// and the local time ("F6XYZ_07_03_2021_21h05_09.TS") in the current directory; a name that
// exists gets a number ("..._09_2.TS"), an existing file is never overwritten. The
// operator arms it; the reader thread opens the file at its next good block, writes every
// block and closes it when the request goes. Open, write and close never overlap.

#include "stream/stream_state.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace stream {

// The callsign that names recordings (the OM_ID setting; "NO CALL" until the settings say).
void SetRecordCallsign(const QString& callsign);
QString RecordCallsign();

// "<callsign>_dd_MM_yyyy_HHhmm_ss.TS", the callsign made fit for a file name of the current folder.
QString RecordFileName(const QString& callsign, const QDateTime& when);
// The n-th name a recording may take when the earlier ones exist: `name` itself for n = 1,
// then "<stem>_<n>.TS".
QString NumberedRecordFileName(const QString& name, int n);
constexpr int MaxRecordNameNumber = 999;

// The record switch (GUI thread): on arms the recording ("Recording ready to start  "),
// off disarms it and closes an open file ("Recording stopped.").
void imgRecordClick(StreamState& st, bool on);

// Reader thread, for each run of good blocks: closes the file when the request went, opens
// it when armed and none is open, writes the `count` blocks (back to back from `blocks`) in
// one piece. A file that cannot be created or written ends the recording with a Memo1 line;
// whole blocks already written stay in the file.
void RecordBlocks(StreamState& st, const uint8_t* blocks, uint32_t count);

// Closes an open recording (reader error path, shut-down). True when one was open.
bool CloseRecordFile();

// Whether a recording file is open now, and its path.
bool RecordFileOpen();
QString RecordFilePath();

}  // namespace stream
