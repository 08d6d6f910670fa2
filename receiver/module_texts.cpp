/*
 * Turns a board's facts into what the window shows: the memo line, the names, the splash text and
 * the states of the LNB and tone groups. Which set of model texts is used depends on the bridge's
 * flags and its device description. It also builds the tuner control layout from the same board
 * facts.
 */
#include "receiver/module_texts.h"

#include "hardware/boards.h"

namespace receiver {

ModuleTexts moduleTexts(uint8_t board, const hw::ModelFlags& flags, const std::string& description) {
    ModuleTexts t;
    const hw::BoardFacts& f = hw::boardFacts(board);
    // A board with no memo line yields empty texts, including an empty splash.
    if (!f.memoLine)
        return t;
    t.memoLine = QString::fromLatin1(f.memoLine);
    if (f.nimName)
        t.nimName = QString::fromLatin1(f.nimName);

    const bool express = description == "Varkendaler-Express A" || description == "Varkendaler-Express B";
    hw::ModelTexts m = f.basic;
    // The pro flag wins over an Express description, and pro2 replaces only the model name.
    if (flags.pro && f.pro.modelName) {
        m = f.pro;
        if (flags.pro2 && f.pro2ModelName)
            m.modelName = f.pro2ModelName;
    } else if (express && f.express.modelName) {
        m = f.express;
    }
    if (m.modelName)
        t.modelName = QString::fromLatin1(m.modelName);
    // Only boards that choose these groups by bridge set them; for the rest, lnbGroupEnabled stays
    // empty.
    if (f.lnbGroupsByBridge) {
        t.lnbGroupEnabled = flags.pro;
        t.toneGroupDisabled = express && !flags.pro;
    }

    const QString nl = QStringLiteral("\n\r");
    t.splash = nl + QString::fromLatin1(m.splashLine) + nl;
    // Without a schematic, the splash is just the model line between two line breaks.
    if (m.schematic != hw::Schematic::None)
        t.splash += (m.schematic == hw::Schematic::Pro ? QStringLiteral("   (VarkendalerPro schematic: ")
                                                        : QStringLiteral("   (Varkendaler schematic: ")) +
                    SchematicAddress + QStringLiteral(")") + nl + nl +
                    QStringLiteral("   Please Wait 5 sec, Varkendale V0.9 is loading... ") + nl;
    return t;
}

std::optional<FrontEndLayout> frontEndLayout(uint8_t board) {
    const hw::BoardFacts& b = hw::boardFacts(board);
    if (!b.frontEnd)
        return std::nullopt;
    FrontEndLayout f;
    f.gainMin = b.gainMin;
    f.gainMax = b.gainMax;
    f.gainPosition = b.gainPosition;
    f.bandwidthMax = b.tunerBandwidthMax;
    if (b.pushPullCaption)
        f.pushPullCaption = QString::fromLatin1(b.pushPullCaption);
    f.pushPullChecked = b.pushPullChecked;
    f.agc1RefPosition = b.agc1RefPosition;
    f.oscilloScaleChecked = b.oscilloScaleChecked;
    return f;
}

}  // namespace receiver
