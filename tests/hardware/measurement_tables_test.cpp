// RF-level, AGC2-gain and C/N conversions: the table sizes and rows, the searches at their
// ends, the reference rules and the required C/N of the DVB-S2 MODCODs.

#include "hardware/measurement_tables.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hw;

// Boards 1 and 2 share one table object and boards 5 and 7 share another, distinct from board 1's.
// Boards 4 and 8 have an empty table.
TEST(RfLevel, TablesByBoard) {
    EXPECT_EQ(rfLevelTable(0).size(), 68u);
    EXPECT_EQ(rfLevelTable(1).data(), rfLevelTable(2).data());
    EXPECT_EQ(rfLevelTable(3).size(), 75u);
    EXPECT_EQ(rfLevelTable(5).size(), 68u);
    EXPECT_EQ(rfLevelTable(5).data(), rfLevelTable(7).data());
    EXPECT_NE(rfLevelTable(1).data(), rfLevelTable(5).data());
    EXPECT_TRUE(rfLevelTable(4).empty());
    EXPECT_TRUE(rfLevelTable(8).empty());

    const struct {
        uint8_t board;
        uint16_t agc1;
        int level;
    } cases[] = {
        {1, 65535, 40},  {1, 50500, 40},  {1, 50499, 50},  {1, 0, 710},     {1, 3220, 700},
        {1, 3219, 710},  {1, 40000, 420},  // rows 36 and 37 (49880, 49485) are passed over, row 38 (39080) matches
        {0, 40000, 420}, {2, 41000, 370}, {3, 65535, 30},  {3, 46000, 140}, {3, 8186, 760},
        {3, 0, 770},     {5, 47000, 30},  {5, 38500, 190},  // row 16 (38115) lies below the row after it
        {6, 25808, 650}, {7, 0, 700},
    };
    // A mean that reaches a row's AGC1 value takes that row's level and one below it falls to the
    // next row. For board 1, 50500 gives 40 and 50499 gives 50. Values under the last row stay at
    // the last level: 3219 and 0 both give 710.
    for (const auto& c : cases)
        EXPECT_EQ(rfLevelFromAgc1(c.board, c.agc1), c.level) << int(c.board) << " " << c.agc1;
    // Board 4, whose table is empty, and board 9 give no level at all.
    EXPECT_FALSE(rfLevelFromAgc1(4, 30000));
    EXPECT_FALSE(rfLevelFromAgc1(9, 30000));
}

// The C/N column rises and the noise column falls strictly in every table, so a noise mean falls
// between exactly one pair of adjacent rows.
TEST(CnTables, SizesAndEnds) {
    const struct {
        CnTableId id;
        size_t rows;
        CnEntry first, last;
    } tables[] = {
        {CnTableId::Dvbs, 54, {0, 8917}, {400, 377}},
        {CnTableId::Dvbs2A, 55, {-30, 13348}, {360, 481}},
        {CnTableId::Dvbs2B, 56, {-30, 11694}, {370, 652}},
        {CnTableId::Stv0910Dvbs, 174, {0, 9242}, {510, 425}},
        {CnTableId::Stv0910Dvbs2, 184, {-30, 13950}, {510, 463}},
    };
    for (const auto& t : tables) {
        const auto rows = cnTable(t.id);
        ASSERT_EQ(rows.size(), t.rows) << int(t.id);
        EXPECT_EQ(rows.front().cn, t.first.cn);
        EXPECT_EQ(rows.front().noise, t.first.noise);
        EXPECT_EQ(rows.back().cn, t.last.cn);
        EXPECT_EQ(rows.back().noise, t.last.noise);
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_GT(rows[i].cn, rows[i - 1].cn) << int(t.id) << " row " << i;
            EXPECT_LT(rows[i].noise, rows[i - 1].noise) << int(t.id) << " row " << i;
        }
    }
}

// The C/N column of the STV0910 tables and the rows known from the chip's documents.
TEST(CnTables, Stv0910RowsFromTheChipData) {
    // steps appends 16.0 to 33.0 dB in 1.0 dB steps, then 35, 40, 45, 50 and 51 dB, in tenths. The
    // DVB-S list's 151 single-tenth rows plus these 23 give the 174 rows; the DVB-S2 list's 6
    // half-dB rows, 155 rows from -0.4 dB and 23 give 184.
    const auto steps = [](std::vector<int> head) {
        for (int cn = 160; cn <= 330; cn += 10)
            head.push_back(cn);
        for (int cn : {350, 400, 450, 500, 510})
            head.push_back(cn);
        return head;
    };
    std::vector<int> dvbs, dvbs2{-30, -25, -20, -15, -10, -5};
    for (int cn = 0; cn <= 150; ++cn)
        dvbs.push_back(cn);
    for (int cn = -4; cn <= 150; ++cn)
        dvbs2.push_back(cn);
    const struct {
        CnTableId id;
        std::vector<int> cns;
        std::vector<CnEntry> samples;
    } tables[] = {
        {CnTableId::Stv0910Dvbs,
         steps(dvbs),
         {{0, 9242}, {1, 9215}, {2, 9188}, {100, 4467}, {150, 2587}, {500, 426}, {510, 425}}},
        {CnTableId::Stv0910Dvbs2, steps(dvbs2), {{-30, 13950}, {0, 11520}, {100, 4425}, {150, 2535}, {510, 463}}},
    };
    // Besides the C/N column, each sample row's noise value is checked against the chip data, e.g.
    // STV0910 DVB-S at 10.0 dB holds 4467.
    for (const auto& t : tables) {
        const auto rows = cnTable(t.id);
        ASSERT_EQ(rows.size(), t.cns.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].cn, t.cns[i]) << int(t.id) << " row " << i;
        for (const auto& s : t.samples) {
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const CnEntry& e) { return e.cn == s.cn; });
            ASSERT_NE(row, rows.end()) << s.cn;
            EXPECT_EQ(row->noise, s.noise) << int(t.id) << " C/N " << s.cn;
        }
    }
}

TEST(CnTables, SearchFromTheTopByReference) {
    enum Op { Dvbs, Dvbs2, Dvbs910, Dvbs2910 };
    const struct {
        Op op;
        uint8_t ref;
        uint16_t mean;
        int cn;
    } cases[] = {
        // STV0903/STV0913 DVB-S: threshold + 80 at 56, x 1.35 at 87, (t - 375) x 1.25 + 4650 at 211
        {Dvbs, 56, 8881, 0},
        {Dvbs, 56, 65535, 0},
        {Dvbs, 56, 8880, 5},
        {Dvbs, 56, 300, 400},
        {Dvbs, 56, 457, 380},
        // a mean that reaches a row's threshold is above that row: 4417 x 1.35 = 5962.95 for 10.0 dB
        {Dvbs, 87, 5963, 95},
        {Dvbs, 87, 5962, 100},
        {Dvbs, 211, 9703, 95},
        {Dvbs, 211, 9702, 100},
        {Dvbs, 211, 4652, 400},
        // DVB-S2: table B at reference 87 only
        {Dvbs2, 87, 11088, -30},
        {Dvbs2, 87, 11087, -20},
        {Dvbs2, 87, 652, 360},
        {Dvbs2, 87, 651, 370},
        {Dvbs2, 56, 13348, -30},
        {Dvbs2, 211, 4408, 95},
        {Dvbs2, 211, 4407, 100},
        {Dvbs2, 0, 0, 360},
        // STV0910 DVB-S: C/N / 1.7 rounded at 211
        {Dvbs910, 87, 4466, 100},
        {Dvbs910, 211, 4466, 59},
        {Dvbs910, 56, 9242, 0},
        {Dvbs910, 211, 0, 300},
        {Dvbs910, 87, 0, 510},
        // STV0910 DVB-S2: table B at 57
        {Dvbs2910, 87, 11520, -1},
        {Dvbs2910, 87, 11519, 0},
        {Dvbs2910, 211, 4424, 59},
        {Dvbs2910, 211, 13950, -18},
        {Dvbs2910, 57, 11088, -30},
        {Dvbs2910, 57, 651, 370},
        {Dvbs2910, 87, 0, 510},
    };
    // C/N comes back in tenths of a dB. At the top, a mean above the first threshold stays at the
    // first row, as 65535 at reference 56 gives 0. A mean below the last row gives the last C/N,
    // as 0 gives 360 with table A or 510 on the STV0910.
    for (const auto& c : cases) {
        int cn = 0;
        switch (c.op) {
        case Dvbs: cn = dvbsCn(c.mean, c.ref).value_or(-999); break;
        // dvbs2Cn uses table A for any reference but 87, including 0, and its last row is 360.
        // Table B at 87 ends at 370, which is why mean 651 gives 370 there and 652 gives 360.
        case Dvbs2: cn = dvbs2Cn(c.mean, c.ref); break;
        case Dvbs910: cn = dvbsCnStv0910(c.mean, c.ref); break;
        // At reference 211 the STV0910 DVB-S2 result is divided by 1.7 and rounded. -30 becomes
        // -17.6 and then -18, and 510 becomes 300.
        case Dvbs2910: cn = dvbs2CnStv0910(c.mean, c.ref); break;
        }
        EXPECT_EQ(cn, c.cn) << "op " << c.op << " ref " << int(c.ref) << " mean " << c.mean;
    }
    // Only the listed references have a DVB-S rule: 88 and 0 give no value.
    EXPECT_FALSE(dvbsCn(5000, 87 + 1));
    EXPECT_FALSE(dvbsCn(5000, 0));
}

TEST(Agc2Gain, LimitsAndGainPerBoard) {
    const struct {
        uint8_t board;
        uint32_t sr;
        uint8_t ref;
        double ratio;
        uint16_t agc2;
        uint16_t upper, lower;
        int gain;
    } cases[] = {
        {1, 27500, 87, 0.5, 3000, 40000, 8250, 0},
        {1, 27500, 87, 0.5, 12000, 40000, 8250, -121},
        {1, 125, 56, 0.5, 1000, 25720, 175, 0},  // the 125 kS/s lower limit
        {1, 1000, 211, 0.5, 30000, 49696, 373, -336},
        {1, 1000, 211, 0.5, 50000, 49696, 373, -460},
        {2, 2000, 87, 0.5, 5000, 40000, 600, -161},
        {2, 2000, 56, 0.5, 700, 25720, 386, -21},
        {3, 27500, 87, 0.5, 10000, 0xFFFF, 6600, -35},  // upper limit 111,243
        {3, 100, 211, 0.5, 300, 8721, 174, -43},
        {3, 2000, 56, 0.5, 3000, 19500, 309, -200},
        {5, 27500, 87, 1.0, 4658, 0xFFFF, 4658, 0},  // upper limit 74,291
        {5, 27500, 87, 1.0, 20000, 0xFFFF, 4658, -131},
        {5, 27500, 87, 1.0, 65535, 0xFFFF, 4658, -239},
        {5, 100, 87, 1.0, 2000, 7564, 27, -342},
        {5, 100, 87, 1.0, 8000, 7564, 27, -450},
        {5, 10, 87, 1.0, 8000, 6396, 23, -450},  // taken as 75 kS/s
        {6, 27500, 87, 1.0, 10000, 22173, 4658, -70},
        {6, 27500, 87, 1.0, 65535, 22173, 4658, -200},  // saturation above -200 held at -200
        {6, 400, 87, 1.0, 65535, 2256, 78, -322},
        {6, 100, 87, 1.0, 65535, 2018, 27, -360},
        {6, 1000, 87, 1.0, 1000, 3844, 179, -165},
        {7, 27500, 87, 1.0, 30000, 19058, 4648, -340},
        {7, 1000, 87, 1.0, 2000, 1611, 169, -340},
        {7, 100, 87, 1.0, 17, 0xFFFF, 17, 0},  // upper limit -1200: any value above the lower saturates
        {7, 100, 87, 1.0, 18, 0xFFFF, 17, -340},
    };
    for (const auto& c : cases) {
        // agc2Gain returns the two saturation limits and a gain. A computed upper limit above 16
        // bits, like 111,243 or 74,291, is held at 0xFFFF. An integrator at or below the lower
        // limit gives gain 0, as board 5's 4658 does.
        const auto g = agc2Gain(c.board, c.sr, c.ref, c.ratio, c.agc2);
        ASSERT_TRUE(g) << int(c.board);
        EXPECT_EQ(g->upper, c.upper) << int(c.board) << " " << c.sr << " " << c.agc2;
        EXPECT_EQ(g->lower, c.lower) << int(c.board) << " " << c.sr << " " << c.agc2;
        EXPECT_EQ(g->gain, c.gain) << int(c.board) << " " << c.sr << " " << c.agc2;
    }
    // Boards 0, 4 and 8 have no gain conversion, and a zero ratio gives no result even on board 1.
    for (uint8_t board : {0, 4, 8})
        EXPECT_FALSE(agc2Gain(board, 27500, 87, 0.5, 20000)) << int(board);
    EXPECT_FALSE(agc2Gain(1, 27500, 87, 0.0, 20000));  // no master clock
}

// Below the upper limit the gain falls as the integrator rises, and it stays in -460 .. 0,
// for every reference the operator can set.
TEST(Agc2Gain, FallsWithTheIntegratorWithinRange) {
    // The sweep covers six boards, six symbol rates and six references, stepping the integrator by
    // 97. It checks that the gain stays within -460 .. 0 for each value. It checks the gain does
    // not rise only while the value is below the upper limit.
    for (uint8_t board : {1, 2, 3, 5, 6, 7})
        for (uint32_t sr : {75u, 125u, 250u, 1000u, 27500u, 45000u})
            for (uint8_t ref : {0, 56, 87, 100, 211, 255}) {
                int previous = 0;
                for (uint32_t a = 0; a <= 0xFFFF; a += 97) {
                    const auto g = agc2Gain(board, sr, ref, 0.5, static_cast<uint16_t>(a));
                    ASSERT_TRUE(g);
                    ASSERT_GE(g->gain, -460);
                    ASSERT_LE(g->gain, 0);
                    if (a >= g->upper)
                        break;  // the saturation value may lie above the curve
                    ASSERT_LE(g->gain, previous) << int(board) << " " << sr << " " << int(ref) << " " << a;
                    previous = g->gain;
                }
            }
}

TEST(S2RequiredCn, ModcodsAndAdjustments) {
    const struct {
        uint8_t modcod;
        double ideal;
    } ideal[] = {{1, -2.35}, {4, 1.00}, {6, 3.10}, {11, 6.42}, {12, 5.50}, {18, 8.97}, {24, 12.73}, {28, 16.05}};
    for (const auto& c : ideal)
        EXPECT_DOUBLE_EQ(s2RequiredCn(c.modcod).value(), c.ideal) << int(c.modcod);
    // MODCOD 0 and everything from 29 up give no required C/N; 1 through 28 are covered by the
    // cases.
    for (uint8_t m : {0, 29, 31, 255})
        EXPECT_FALSE(s2RequiredCn(m)) << int(m);

    // Each adjustment adds to a group of MODCODs. In the cases, MODCOD 1 and 11 get +0.5 (-2.35
    // becomes -1.85), 12 gets -0.25 (5.50 becomes 5.25), 18 gets +1.0 and 24 and 28 get +2.0
    // (16.05 becomes 18.05).
    const S2CnAdjustments adjust{0.5, -0.25, 1.0, 2.0};
    const struct {
        uint8_t modcod;
        double needed;
    } needed[] = {{1, -1.85}, {11, 6.92}, {12, 5.25}, {17, 10.73}, {18, 9.97}, {23, 14.13}, {24, 14.73}, {28, 18.05}};
    for (const auto& c : needed)
        EXPECT_NEAR(s2NeededCn(c.modcod, adjust).value(), c.needed, 1e-9) << int(c.modcod);
    EXPECT_FALSE(s2NeededCn(0, adjust));
    EXPECT_FALSE(s2NeededCn(29, adjust));
}
