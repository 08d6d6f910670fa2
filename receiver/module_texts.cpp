#include "receiver/module_texts.h"

namespace receiver {

ModuleTexts moduleTexts(uint8_t board, const hw::ModelFlags& flags, const std::string& description) {
    ModuleTexts t;
    QString first;
    bool pro = false;
    switch (board) {
    case 0:
        t.memoLine = QStringLiteral("No NIM detected");
        t.nimName = QStringLiteral("NO NIM");
        t.splash = QStringLiteral("\n\rNo NIM detected\n\r");
        return t;
    case 1:
        t.memoLine = QStringLiteral("Sharp or Samsung NIM detected");
        t.nimName = QStringLiteral("SHARP/Samsung");
        t.modelName = QStringLiteral("Varkendaler V1");
        first = QStringLiteral("  Varkendaler with NIM Sharp or Samsung detected  ");
        break;
    case 2:
        t.memoLine = QStringLiteral("Serit NIM detected");
        t.nimName = QStringLiteral("SERIT SP2246");
        t.modelName = QStringLiteral("Varkendaler V1");
        first = QStringLiteral("  Varkendaler with NIM Serit SP2246 detected  ");
        break;
    case 3:
        t.memoLine = QStringLiteral("Eardatek NIM detected");
        t.nimName = QStringLiteral("EARDATEK");
        t.modelName = QStringLiteral("Varkendaler V1");
        first = QStringLiteral("     Varkendaler with NIM  Eardatek detected  ");
        break;
    case 4:
        t.memoLine = QStringLiteral("unknown NIM detected");
        t.nimName = QString();
        t.modelName = QStringLiteral("????????");
        t.splash = QStringLiteral("\n\r   Please Wait 10 sec, Varkendale V0.9 is loading...   \n\r");
        return t;
    case 5: {
        const bool express = description == "Varkendaler-Express A" || description == "Varkendaler-Express B";
        t.memoLine = QStringLiteral("Serit FTS-43xx NIM detected");
        t.nimName = QStringLiteral("Serit FTS-43xx");
        if (flags.pro) {
            pro = true;
            t.modelName = flags.pro2 ? QStringLiteral("VarkendalerPro V2") : QStringLiteral("VarkendalerPro V1");
            first = QStringLiteral("  Varkendaler-Pro with NIM Serit FTS-433x detected  ");
        } else if (express) {
            t.modelName = QStringLiteral("Varkendaler-Express");
            first = QStringLiteral("  Varkendaler-Express with NIM Serit FTS-4334 detected  ");
        } else {
            t.modelName = QStringLiteral("Varkendaler V2");
            first = QStringLiteral("  Varkendaler with NIM Serit FTS-433x detected  ");
        }
        t.lnbGroupEnabled = flags.pro;
        t.toneGroupDisabled = express && !flags.pro;
        break;
    }
    case 7:
        t.memoLine = QStringLiteral("Serit FTS4339 NIM detected");
        t.nimName = QStringLiteral("FTS-4339");
        t.modelName = flags.pro ? QStringLiteral("VarkendalerPro V1") : QStringLiteral("Varkendaler V2");
        first = flags.pro ? QStringLiteral("  Varkendaler-Pro with NIM Serit FTS-4339 detected  ")
                          : QStringLiteral("  Varkendaler with NIM Serit FTS-4339 detected  ");
        pro = true;  // both board-7 texts name the Pro schematic
        break;
    default:  // 6 cannot come out of the detection
        return t;
    }
    const QString nl = QStringLiteral("\n\r");
    t.splash = nl + first + nl + (pro ? QStringLiteral("   (VarkendalerPro schematic: ") : QStringLiteral("   (Varkendaler schematic: ")) +
               SchematicAddress + QStringLiteral(")") + nl + nl +
               QStringLiteral("   Please Wait 5 sec, Varkendale V0.9 is loading... ") + nl;
    return t;
}

std::optional<FrontEndLayout> frontEndLayout(uint8_t board) {
    if (board == 0 || board > 7)
        return std::nullopt;
    FrontEndLayout f;
    switch (board) {
    case 1:
    case 4:
        f.pushPullCaption = QStringLiteral("+1.2dB");
        break;
    case 3:
        f.gainMin = 2;
        f.gainMax = 14;
        f.gainPosition = 7;
        f.pushPullCaption = QStringLiteral("+3dB");
        f.pushPullChecked = true;
        break;
    case 5:
    case 6:
    case 7:
        f.agc1RefPosition = 88;
        f.oscilloScaleChecked = false;
        break;
    default:
        break;
    }
    return f;
}

}  // namespace receiver
