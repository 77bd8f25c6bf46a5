#pragma once
// Temporary save files and a second, raw look into them that does not go through Database.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorlixCommon/SaveGame/Database.h"

namespace savetest {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-save-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Rows of one query as text, columns joined by '|'; blobs in hexadecimal.
// writable: a file left with a hot journal is rolled back first, as the next open of the game does.
inline std::vector<std::string> rawQuery(const std::string& path, const std::string& sql, bool writable = false)
{
    Database::setUpLibrary();
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        ADD_FAILURE() << "cannot open " << path;
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            if (c) row += "|";
            if (sqlite3_column_type(statement, c) == SQLITE_BLOB) {
                const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, c));
                static const char* hex = "0123456789ABCDEF";
                row += "X'";
                for (int i = 0; i < sqlite3_column_bytes(statement, c); ++i) {
                    row += hex[bytes[i] >> 4];
                    row += hex[bytes[i] & 15];
                }
                row += "'";
            } else if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                row += "NULL";
            } else {
                row += reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return rows;
}

// Runs statements on a raw connection that may do what Database never does (write the schema
// table, for one), to make damaged files.
inline void rawExecute(const std::string& path, const std::string& sql)
{
    Database::setUpLibrary();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << error;
        sqlite3_free(error);
    } else {
        ADD_FAILURE() << "cannot open " << path;
    }
    sqlite3_close_v2(db);
}

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(file);
    }
    return bytes;
}

}  // namespace savetest
