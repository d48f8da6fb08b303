#pragma once
// INI settings files with the rules of the system's profile functions:
// section and key names match in any case, blanks around names and values
// are dropped, a key's first occurrence counts, values are code-page bytes.

#include "text/exception.h"

#include <QString>

#include <cstdint>
#include <string_view>

namespace platform {

// A write the system refused: "写 %s 失败" with the file's full path.
class IniWriteError : public Exception {
public:
    using Exception::Exception;
};

class IniFile {
public:
    // Opening touches nothing. Until the file at path exists, reads come from
    // seedPath (when given), and the first write starts from that file's text
    // and creates path's folder if needed; this is how settings move to the
    // user's configuration folder without losing what lay beside the program.
    explicit IniFile(QString path, QString seedPath = {});

    // The full path of the file written.
    QString fileName() const;

    // The stored text (cut to 2047 bytes; one pair of enclosing quotes
    // dropped), or the default when the file, section or key is missing.
    AnsiString readString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    // The stored text by the framework's number rule; the default when the
    // key is missing or its text does not convert.
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    // An integer read with the default 1 or 0; on when it is not 0.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Replace the key's value in place, or add the key at the end of its
    // section, or the section at the end of the file, or create the file.
    // Other lines stay as they were. A refused write raises IniWriteError and
    // leaves the file as it was.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    // Every write reaches the disk before it returns, so these have nothing
    // left to do; they are kept for the callers' close step.
    void updateFile() {}
    void close() {}

private:
    QString m_path;
    QString m_seedPath;
};

} // namespace platform
