#pragma once
// Tables of control properties beside the control inventory, one per kind of property (the looks
// of the gradient buttons, the frames of check boxes and memos, the scopes, the bar graphs, the
// drawn LEDs, the bitmaps). Each is a tab-separated file whose header line ("#name<TAB>column...") names its
// columns; every other line gives one control by name. An empty field leaves the control's own
// default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class PropertyTableId { ButtonLooks, FrameLooks, Scopes, Spectra, Leds, Bitmaps };

// What a column holds: a colour "#RRGGBB", a flag 0/1, a whole number, or one of a list of words.
enum class FieldType { Colour, Flag, Number, Word };

struct PropertyColumn {
    std::string_view name;
    FieldType type;
    std::vector<std::string_view> words;  // the words a Word column takes
};

struct PropertyTableSchema {
    std::string_view file;  // the file's name beside app/controls.tsv
    std::vector<PropertyColumn> columns;
};

const PropertyTableSchema& propertyTableSchema(PropertyTableId id);
// The place of `word` in the words of a Word column (the library's order), -1 when it is none of them.
int wordIndex(PropertyTableId id, std::string_view column, std::string_view word);
// The word at `index` of a Word column; empty when there is none.
std::string_view wordAt(PropertyTableId id, std::string_view column, int index);

struct PropertyRow {
    std::string name;
    std::vector<std::string> fields;  // in column order
    int line = 0;
};

class PropertyTable {
public:
    const std::vector<PropertyRow>& rows() const { return rows_; }
    const PropertyRow* find(std::string_view name) const;
    // A field of the row of `name`; nullopt when the control has no row or the field is empty.
    std::optional<std::string_view> field(std::string_view name, std::string_view column) const;
    std::optional<std::uint32_t> colour(std::string_view name, std::string_view column) const;
    std::optional<bool> flag(std::string_view name, std::string_view column) const;
    std::optional<int> number(std::string_view name, std::string_view column) const;

private:
    friend bool parsePropertyTable(std::string_view, const PropertyTableSchema&, PropertyTable&, std::string&);
    int columnIndex(std::string_view column) const;
    std::vector<std::string_view> columns_;
    std::vector<PropertyRow> rows_;
};

// Parses a table's text against its schema: the header must name the schema's columns in order,
// names are unique and every field is empty or of its column's type. On failure `error` names the
// line and `out` is left empty.
bool parsePropertyTable(std::string_view text, const PropertyTableSchema& schema, PropertyTable& out, std::string& error);

// The tables compiled into the program.
std::string_view builtInPropertyTableText(std::string_view file);
const PropertyTable& builtInPropertyTable(PropertyTableId id);

}  // namespace app
