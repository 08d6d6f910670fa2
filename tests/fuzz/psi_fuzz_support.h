#pragma once
// What the PSI fuzz targets share: a fresh analysis per input, and a walk over the
// results the way the program list reads them, so that every table a parse left behind
// is touched.

#include "stream/psi_parser.h"

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

inline stream::PsiParser& freshParser() {
    stream::PsiParser& psi = stream::Psi();
    psi.ResetDvbTables();
    psi.ResetAnalysisState();
    return psi;
}

inline size_t walkResults(const stream::PsiParser& psi) {
    size_t touched = 0;
    for (const uint16_t program : psi.ProgramNumbers()) {
        const uint16_t pmtPid = psi.ProgramPmtPid(program);
        if (const stream::PmtRecord* pmt = psi.CurrentPmt(pmtPid)) {
            for (const stream::PmtStream& s : pmt->streams)
                touched += s.streamType + psi.PidRecords(s.elementaryPid).language.size() + s.descriptors.size();
            touched += pmt->pcrPid + pmt->programInfo.size();
        }
        if (const stream::ServiceTexts* texts = psi.Service(program))
            touched += stream::FilterPrintableChars(texts->name).size() + stream::FilterPrintableChars(texts->provider).size() +
                       texts->type.size();
    }
    return touched;
}

}  // namespace fuzzsupport
