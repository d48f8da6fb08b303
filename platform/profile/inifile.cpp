#include "profile/inifile.h"

#include "files/replacefile.h"
#include "text/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kMaxValueBytes = 2047;

struct Line {
    std::string_view text; // without its line end
    std::size_t end;       // offset just past its line end
};

std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < content.size()) {
        const std::size_t newline = content.find('\n', begin);
        const std::size_t end = newline == std::string_view::npos ? content.size() : newline + 1;
        std::string_view text = content.substr(begin, end - begin);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        lines.push_back({text, end});
        begin = end;
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Names match in any case of their ASCII letters; the trail byte of a
// double-byte character is compared as it is, even where it looks like a letter.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size();) {
        if (charSizeAt(a, i) == 2) {
            if (a.substr(i, 2) != b.substr(i, 2))
                return false;
            i += 2;
        } else {
            if (lower(a[i]) != lower(b[i]))
                return false;
            ++i;
        }
    }
    return true;
}

std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    std::size_t i = 0;
    while (i < line.size() && line[i] != ']')
        i += charSizeAt(line, i); // a ']' can be the trail byte of a character
    return trim(line.substr(0, std::min(i, line.size())));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyOf(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

// Where a key stands in the text, or where it would go.
struct Place {
    std::optional<std::size_t> section; // index of the section's line
    std::size_t lastFilled = 0;         // last non-blank line of the section
    std::optional<std::size_t> key;     // index of the key's line
    std::string_view value;
};

Place locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionOf(lines[i].text)) {
            if (place.section)
                break; // the first section of that name is the one used
            if (sameName(*name, section)) {
                place.section = i;
                place.lastFilled = i;
            }
            continue;
        }
        if (!place.section)
            continue;
        if (!trim(lines[i].text).empty())
            place.lastFilled = i;
        if (place.key)
            continue;
        if (const auto k = keyOf(lines[i].text); k && sameName(k->key, key)) {
            place.key = i;
            place.value = k->value;
        }
    }
    return place;
}

std::optional<std::string> readBytes(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string lineEndOf(std::string_view content) {
    const std::size_t newline = content.find('\n');
    if (newline != std::string_view::npos && (newline == 0 || content[newline - 1] != '\r'))
        return "\n";
    return "\r\n";
}

std::string withKey(std::string_view content, std::string_view section, std::string_view key,
                    std::string_view value) {
    const std::vector<Line> lines = splitLines(content);
    const Place place = locate(lines, section, key);
    const std::string eol = lineEndOf(content);
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    std::string out;
    if (place.key) {
        const std::size_t begin = *place.key == 0 ? 0 : lines[*place.key - 1].end;
        const std::size_t textEnd = begin + lines[*place.key].text.size();
        out.append(content.substr(0, begin));
        out.append(keyLine);
        out.append(content.substr(textEnd)); // its own line end and everything after
    } else if (place.section) {
        const std::size_t at = lines[place.lastFilled].end;
        out.append(content.substr(0, at));
        if (!out.empty() && out.back() != '\n')
            out.append(eol);
        out.append(keyLine + eol);
        out.append(content.substr(at));
    } else {
        out.append(content);
        if (!out.empty() && out.back() != '\n')
            out.append(eol);
        if (!lines.empty() && !trim(lines.back().text).empty())
            out.append(eol); // a blank line between sections
        out.append("[" + std::string(section) + "]" + eol);
        out.append(keyLine + eol);
    }
    return out;
}

bool canWriteExisting(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    return ::access(native.constData(), W_OK) == 0;
}

// Into a temporary file beside it and renamed over it, so a crash or a full
// disk leaves the old file whole (a short write is a failure: QSaveFile
// reports success over a full disk); written in place only where the folder
// refuses new files.
bool saveBytes(const QString& path, const std::string& content) {
    const QFileInfo info(path);
    if (info.isDir() || (info.exists() && !canWriteExisting(path)))
        return false;
    return replaceFile(path, QByteArray(content.data(), qsizetype(content.size()))) ==
           ReplaceResult::Done;
}

} // namespace

IniFile::IniFile(QString path, QString seedPath)
    : m_path(std::move(path)), m_seedPath(std::move(seedPath)) {}

QString IniFile::fileName() const {
    return QFileInfo(m_path).absoluteFilePath();
}

AnsiString IniFile::readString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
    std::optional<std::string> content = readBytes(m_path);
    if (!content && !m_seedPath.isEmpty() && !QFileInfo::exists(m_path))
        content = readBytes(m_seedPath);
    if (!content)
        return AnsiString(defaultValue);
    const Place place = locate(splitLines(*content), section, key);
    if (!place.key)
        return AnsiString(defaultValue);
    std::string_view value = place.value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return AnsiString(value.substr(0, kMaxValueBytes));
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    // A key missing, or present but empty, both fall back to the default.
    return tryStrToInt(readString(section, key, "")).value_or(defaultValue);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    std::optional<std::string> content;
    if (QFileInfo::exists(m_path)) {
        content = readBytes(m_path);
    } else {
        if (!m_seedPath.isEmpty()) {
            content = readBytes(m_seedPath);
            QDir().mkpath(QFileInfo(m_path).absolutePath());
        }
        if (!content)
            content = std::string();
    }
    // A file that exists but cannot be read is refused rather than replaced.
    if (!content || !saveBytes(m_path, withKey(*content, section, key, value))) {
        const AnsiString path = fromQString(QDir::toNativeSeparators(fileName()), CodePage::Cp936);
        throw IniWriteError(ansi("写 ", CodePage::Cp936) + path + ansi(" 失败", CodePage::Cp936));
    }
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    writeString(section, key, intToStr(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

} // namespace platform
