// The INI reader on any file: every key portlook reads and every section and
// key name the file itself shows are read; then one key is written and read
// back, and no other key changes its value. Half the inputs go through the
// seed file a redirected settings file starts from.

#include "support.h"

#include "profile/inifile.h"
#include "text/ansi.h"

#include <QFile>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool endsWithLoneLead(std::string_view s) {
    std::size_t last = s.size();
    for (std::size_t i = 0; i < s.size(); i += platform::charSizeAt(s, i))
        last = i;
    return last + 1 == s.size() && static_cast<unsigned char>(s[last]) >= 0x81 &&
           static_cast<unsigned char>(s[last]) <= 0xFE;
}

// The first few section and key names as they stand in the file, blanks
// and all.
void namesIn(std::string_view text, std::vector<std::string>& sections,
             std::vector<std::string>& keys) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (const auto open = line.find('['); open != std::string_view::npos && sections.size() < 4)
            sections.emplace_back(line.substr(open + 1, line.find(']', open) - open - 1));
        if (const auto eq = line.find('='); eq != std::string_view::npos && keys.size() < 4)
            keys.emplace_back(line.substr(0, eq));
        at = end + 1;
    }
}

void writeFile(const QString& path, std::string_view bytes) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size()));
}

std::string readFile(const QString& path) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

enum class Kind { Text, Flag, Number };
struct Key {
    const char* section;
    const char* name;
    Kind kind;
    std::int32_t defaultNumber;
};

// The keys portlook's settings file holds.
constexpr Key kKeys[] = {
    {"Form", "Top", Kind::Number, 100},        {"Form", "Left", Kind::Number, 100},
    {"Form", "Width", Kind::Number, 500},      {"Form", "Height", Kind::Number, 300},
    {"Form", "Caption", Kind::Text, 0},        {"Form", "InitMax", Kind::Number, 0},
    {"parameter", "InitMax", Kind::Number, 0}, {"Form", "HexGet", Kind::Flag, 0},
    {"Form", "EnterSend", Kind::Flag, 0},      {"Form", "AddCenter", Kind::Flag, 0},
    {"Form", "ShowSend", Kind::Flag, 0},       {"Form", "StopShow", Kind::Flag, 0},
    {"Form", "Clear", Kind::Flag, 1},          {"Form", "Show", Kind::Flag, 0},
    {"Form", "hexSend", Kind::Flag, 0},        {"Form", "Interval", Kind::Number, 1000},
    {"Form", "ComNum", Kind::Number, 0},       {"Form", "Baud", Kind::Number, 6},
    {"Form", "Parity", Kind::Number, 2},       {"Form", "DataBits", Kind::Number, 3},
    {"Form", "StopBits", Kind::Number, 0},
};

using Pair = std::pair<std::string, std::string>;

std::vector<std::string> valuesOf(const platform::IniFile& ini, const std::vector<Pair>& pairs) {
    std::vector<std::string> values;
    for (const auto& [section, key] : pairs) {
        values.push_back(ini.readString(section, key, "\x01missing"));
        FUZZ_CHECK(values.back().size() <= 2047 || values.back() == "\x01missing");
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t how = input.byte();
    const std::string value = input.piece();
    const std::string content = input.rest();

    const QString path = fuzz::scratchPath(QStringLiteral("settings.ini"));
    const QString seed = fuzz::scratchPath(QStringLiteral("seed.ini"));
    const bool seeded = how & 1;
    QFile::remove(path);
    writeFile(seeded ? seed : path, content);
    platform::IniFile ini(path, seeded ? seed : QString());

    std::vector<std::string> sections;
    std::vector<std::string> keys;
    namesIn(content, sections, keys);
    std::vector<Pair> pairs;
    for (const Key& key : kKeys)
        pairs.emplace_back(key.section, key.name);
    for (const std::string& section : sections)
        for (const std::string& key : keys)
            pairs.emplace_back(section, key);
    // As portlook's window reads its settings.
    for (const Key& key : kKeys) {
        switch (key.kind) {
        case Kind::Text:
            ini.readString(key.section, key.name, "");
            break;
        case Kind::Flag:
            ini.readBool(key.section, key.name, key.defaultNumber != 0);
            break;
        case Kind::Number:
            ini.readInteger(key.section, key.name, key.defaultNumber);
            break;
        }
    }
    const std::vector<std::string> before = valuesOf(ini, pairs);

    // A key that can stand in a file as it is: a value without line ends or
    // blanks or quotes around it, names that are no section line, hold no
    // '=' (key) or ']' (section) and end in whole characters.
    const Pair& target = pairs[(how >> 1) % pairs.size()];
    const std::string section(trimmed(target.first));
    const std::string key(trimmed(target.second));
    std::string stored;
    for (char c : value)
        if (c != '\r' && c != '\n')
            stored.push_back(c);
    stored = std::string(trimmed(stored));
    if (section.empty() || key.empty() || section.find(']') != std::string::npos ||
        key.find('=') != std::string::npos || key.front() == '[' || endsWithLoneLead(section) ||
        endsWithLoneLead(key) ||
        (stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') &&
         stored.back() == stored.front()))
        return 0;

    ini.writeString(section, key, stored);
    FUZZ_CHECK(ini.readString(section, key, "\x01missing") == stored.substr(0, 2047));
    if (seeded)
        FUZZ_CHECK(readFile(seed) == content); // the seed is only read
    const std::vector<std::string> after = valuesOf(ini, pairs);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (lower(pairs[i].first) != lower(section) || lower(pairs[i].second) != lower(key))
            FUZZ_CHECK(after[i] == before[i]);
    return 0;
}
