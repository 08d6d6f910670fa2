/*
 * Defines the schema of each property table, checks a table's text against its schema, and answers
 * typed lookups by control name and column. propertyTableSchema keeps all six schemas in a static
 * map built on its first call. parsePropertyTable fills a PropertyTable through friendship,
 * storing column names in schema order so that a column's index matches the order of every row's
 * fields. The field, colour, flag and number lookups all go through find and columnIndex.
 * builtInPropertyTable parses every compiled table together on first use, so a built-in table that
 * fails to parse throws on the first lookup of any table.
 */
#include "app/control_tables.h"

#include "app/tsv_text.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace app {

namespace {

// Whether a non-empty field has its column's type. The caller lets empty fields through without
// asking. Word columns match exactly and are case-sensitive; the final false is reached only for a
// type outside the four cases.
bool fits(const PropertyColumn& column, std::string_view value) {
    switch (column.type) {
    case FieldType::Colour:
        return hexColour(value).has_value();
    case FieldType::Flag:
        return value == "0" || value == "1";
    case FieldType::Number:
        return wholeNumber(value).has_value();
    case FieldType::Word:
        return std::find(column.words.begin(), column.words.end(), value) != column.words.end();
    }
    return false;
}

// Eleven words, the ones the comment below says check boxes take.
const std::vector<std::string_view> ButtonFrameStyles{
    "normal",     "flat",         "always_flat",  "flat_focus_frame", "always_flat_focus_frame", "flat_thick_frame",
    "always_flat_thick_frame", "flat_raised", "always_flat_raised", "flat_shadow", "always_flat_shadow"};

// Fifteen words: the eleven button words, then the four "adv" ones, so any index below eleven
// names the same style for check boxes and memos.
std::vector<std::string_view> memoFrameStyles() {
    std::vector<std::string_view> styles = ButtonFrameStyles;
    for (std::string_view s : {"adv_focus_frame", "always_adv_focus_frame", "adv_thick_frame", "always_adv_thick_frame"})
        styles.push_back(s);
    return styles;
}

// The frame words in the order of the library's styles: check boxes take the first eleven.
const std::vector<std::string_view>& frameStyleWords() {
    // A static local, so the list is built on the first call and the reference stays valid
    // afterwards.
    static const std::vector<std::string_view> words = memoFrameStyles();
    return words;
}

}  // namespace

// The map is built on the first call and holds all six ids, so at never throws for a declared id.
// The frame column accepts all fifteen frame words.
const PropertyTableSchema& propertyTableSchema(PropertyTableId id) {
    static const std::map<PropertyTableId, PropertyTableSchema> schemas{
        {PropertyTableId::ButtonLooks,
         {"button_looks.tsv",
          {{"start", FieldType::Colour, {}},
           {"end", FieldType::Colour, {}},
           {"default_look", FieldType::Word, {"bold", "frame", "none"}},
           {"show_focus", FieldType::Flag, {}}}}},
        {PropertyTableId::FrameLooks,
         {"frame_looks.tsv",
          {{"frame", FieldType::Word, frameStyleWords()},
           {"scroll_bars", FieldType::Word, {"none", "horizontal", "vertical", "both"}}}}},
        {PropertyTableId::Scopes,
         {"scopes.tsv",
          {{"auto_push", FieldType::Flag, {}},
           {"grid_x", FieldType::Number, {}},
           {"grid_y", FieldType::Number, {}},
           {"beam1", FieldType::Colour, {}},
           {"beam2", FieldType::Colour, {}},
           {"show_beam1", FieldType::Flag, {}},
           {"show_beam2", FieldType::Flag, {}}}}},
        {PropertyTableId::Spectra,
         {"spectra.tsv",
          {{"channels", FieldType::Number, {}},
           {"top_size", FieldType::Number, {}},
           {"bar", FieldType::Colour, {}},
           {"bar_off", FieldType::Colour, {}}}}},
        {PropertyTableId::Leds,
         {"leds.tsv",
          {{"steel", FieldType::Flag, {}},
           {"style", FieldType::Word, {"round", "square", "simple_round"}},
           {"lit", FieldType::Flag, {}}}}},
        {PropertyTableId::Bitmaps, {"bitmaps.tsv", {{"draw", FieldType::Word, {"normal", "stretch", "center"}}}}},
    };
    return schemas.at(id);
}

// A linear search of the schema. Both an unknown column and an unlisted word give -1, as does any
// non-Word column, whose word list is empty. For example, wordIndex(Leds, "style", "square")
// returns 1.
int wordIndex(PropertyTableId id, std::string_view column, std::string_view word) {
    for (const PropertyColumn& c : propertyTableSchema(id).columns)
        if (c.name == column) {
            const auto at = std::find(c.words.begin(), c.words.end(), word);
            return at == c.words.end() ? -1 : int(at - c.words.begin());
        }
    return -1;
}

// The inverse of wordIndex: wordAt(Leds, "style", 1) gives "square". An unknown column or an index
// outside the list gives an empty view.
std::string_view wordAt(PropertyTableId id, std::string_view column, int index) {
    for (const PropertyColumn& c : propertyTableSchema(id).columns)
        if (c.name == column && index >= 0 && size_t(index) < c.words.size())
            return c.words[size_t(index)];
    return {};
}

// Takes the first row with the name; a parsed table has at most one.
const PropertyRow* PropertyTable::find(std::string_view name) const {
    for (const PropertyRow& row : rows_)
        if (row.name == name)
            return &row;
    return nullptr;
}

int PropertyTable::columnIndex(std::string_view column) const {
    const auto at = std::find(columns_.begin(), columns_.end(), column);
    return at == columns_.end() ? -1 : int(at - columns_.begin());
}

// Every parsed row holds one field per entry of columns_, so any index found here is in range. The
// view points into the row's own string and lives as long as the table.
std::optional<std::string_view> PropertyTable::field(std::string_view name, std::string_view column) const {
    const PropertyRow* row = find(name);
    const int index = columnIndex(column);
    if (!row || index < 0 || row->fields[size_t(index)].empty())
        return std::nullopt;
    return row->fields[size_t(index)];
}

std::optional<std::uint32_t> PropertyTable::colour(std::string_view name, std::string_view column) const {
    const auto text = field(name, column);
    return text ? hexColour(*text) : std::nullopt;
}

// Any non-empty text other than "1" reads as false, though the parser admits only 0 and 1 in flag
// columns.
std::optional<bool> PropertyTable::flag(std::string_view name, std::string_view column) const {
    const auto text = field(name, column);
    return text ? std::optional<bool>(*text == "1") : std::nullopt;
}

std::optional<int> PropertyTable::number(std::string_view name, std::string_view column) const {
    const auto text = field(name, column);
    return text ? wholeNumber(*text) : std::nullopt;
}

// Builds into a local table, so `out` is assigned only once the whole text has passed or failed.
bool parsePropertyTable(std::string_view text, const PropertyTableSchema& schema, PropertyTable& out, std::string& error) {
    PropertyTable table;
    for (const PropertyColumn& c : schema.columns)
        table.columns_.push_back(c.name);
    bool header = false;
    std::set<std::string, std::less<>> names;
    // Counts every line, blank and comment lines included, so an error names the file's own line.
    // When no header is found, the count is the last line's.
    int number = 0;
    try {
        for (std::string_view line : splitText(text, '\n')) {
            ++number;
            // Drops a trailing carriage return so files with CRLF line ends parse the same.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // Tested before the comment skip below, since the header also starts with '#'. A later
            // header line is checked again and accepted. For the LED table the header must be
            // "#name", "steel", "style", "lit".
            if (line.starts_with("#name")) {
                const auto columns = splitText(line, '\t');
                if (columns.size() != schema.columns.size() + 1)
                    throw std::runtime_error("the header names " + std::to_string(columns.size() - 1) + " columns, not " +
                                             std::to_string(schema.columns.size()));
                for (size_t k = 0; k < schema.columns.size(); ++k)
                    if (columns[k + 1] != schema.columns[k].name)
                        throw std::runtime_error("column " + std::to_string(k + 2) + " is \"" + std::string(columns[k + 1]) +
                                                 "\", not \"" + std::string(schema.columns[k].name) + "\"");
                header = true;
                continue;
            }
            if (line.empty() || line.front() == '#')
                continue;
            if (!header)
                throw std::runtime_error("a control before the header line");
            // A row must have its name plus exactly one field per schema column, empty ones
            // included.
            const auto fields = splitText(line, '\t');
            if (fields.size() != schema.columns.size() + 1)
                throw std::runtime_error(std::to_string(fields.size()) + " fields, not " + std::to_string(schema.columns.size() + 1));
            PropertyRow row{std::string(fields[0]), {}, number};
            if (row.name.empty())
                throw std::runtime_error("no name");
            // The set remembers each name, so a repeated name fails on its second line.
            if (!names.insert(row.name).second)
                throw std::runtime_error("\"" + row.name + "\" is given twice");
            for (size_t k = 0; k < schema.columns.size(); ++k) {
                const std::string_view value = fields[k + 1];
                // An empty value skips the type check and is stored empty, which field later
                // reports as nullopt.
                if (!value.empty() && !fits(schema.columns[k], value))
                    throw std::runtime_error(std::string(schema.columns[k].name) + " \"" + std::string(value) + "\" is not valid");
                row.fields.emplace_back(value);
            }
            table.rows_.push_back(std::move(row));
        }
        if (!header)
            throw std::runtime_error("no header line \"#name...\"");
    } catch (const std::runtime_error& e) {
        // The error carries the line where the throw happened.
        error = std::string(schema.file) + " line " + std::to_string(number) + ": " + e.what();
        out = PropertyTable{};
        // The failed table keeps its column names, so lookups on it find the column but no row and
        // return nullopt.
        out.columns_ = table.columns_;
        return false;
    }
    out = std::move(table);
    return true;
}

const PropertyTable& builtInPropertyTable(PropertyTableId id) {
    // Read once, all together; a table the program carries that does not parse is a build fault.
    static const std::map<PropertyTableId, PropertyTable> tables = [] {
        std::map<PropertyTableId, PropertyTable> all;
        for (PropertyTableId t : {PropertyTableId::ButtonLooks, PropertyTableId::FrameLooks, PropertyTableId::Scopes,
                                  PropertyTableId::Spectra, PropertyTableId::Leds, PropertyTableId::Bitmaps}) {
            const PropertyTableSchema& schema = propertyTableSchema(t);
            std::string error;
            // all[t] default-constructs the entry that parsePropertyTable then fills.
            if (!parsePropertyTable(builtInPropertyTableText(schema.file), schema, all[t], error))
                throw std::logic_error("built-in " + error);
        }
        return all;
    }();
    return tables.at(id);
}

}  // namespace app
