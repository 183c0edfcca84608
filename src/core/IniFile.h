#pragma once
// Initialisation files (SysSet.ini, the grid layouts in GridDB, the window
// files of the entry forms) with the semantics of the Windows profile
// functions the program's files come from:
//
// - "[Section]" lines open a section; "Key=Value" lines inside it are its
//   keys. Section and key names compare case-insensitively; blanks around
//   names and values are not part of them.
// - A missing key reads as the caller's default; a key present with an
//   empty value reads as the empty text.
// - The first of two equal sections or keys is the one read and written.
// - Lines starting with ";" and lines that are neither sections nor keys are
//   kept as they are; a write changes only the line of its key, appends a new
//   key after the last line of its section and a new section at the end.
// - The file is read as UTF-8, or as GBK when its bytes are not valid UTF-8
//   (files from Windows installations); UTF-16 files with a byte-order mark
//   read too. It is always written as UTF-8, keeping its line endings (CRLF
//   or LF; a new file gets LF).
// - Each write goes to disk at once, atomically (a temporary file renamed
//   over the old one), so a reader that opens the file afterwards sees it;
//   a failed write raises EFileWriteError. Reads see changes that another
//   object or process made to the file meanwhile.
//
// BeginUpdate/EndUpdate group several writes into one (for a file written
// whole, such as the first-run settings).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <vector>

// A file that could not be written; the message is the text to show.
class EFileWriteError : public std::exception {
public:
    explicit EFileWriteError(QString message);
    const QString& Message() const { return msg_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString msg_;
    QByteArray utf8_;
};

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The value as a 32-bit integer, read the way the profile readers of the
    // Windows class library read it: the whole (trimmed) value must be an
    // integer: an optional sign and decimal digits, or hexadecimal after
    // "0x" or "$". Anything else reads as `def`: "12abc", "1.5", "", a
    // value out of range. A missing key reads as `def` too.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Non-zero integer = true; a value that is not an integer reads as `def`.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Line breaks cannot be part of a value in this format; they are
    // written as blanks.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value); // decimal
    void WriteBool(const QString& section, const QString& key, bool value);   // 1 / 0

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Removes the section with all its lines (comments inside it included).
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    QStringList ReadSections() const;                          // in file order
    QStringList ReadSection(const QString& section) const;     // its key names, in file order
    QStringList ReadSectionValues(const QString& section) const; // "Key=Value" lines, values trimmed

    // Writes made between these two calls reach the disk together at
    // EndUpdate (which raises EFileWriteError when that fails). Nested
    // pairs write at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        QString text; // the line as read (or as written by this class)
        QString name; // section or key name, trimmed
        QString value; // key value, trimmed
    };
    struct FileStamp {
        bool exists = false;
        qint64 dev = 0, ino = 0, size = 0, mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void refresh() const;
    void changed();
    void save();
    int findSection(const QString& section) const;           // index of the header line or -1
    int sectionEnd(int header) const;                        // index after its last line
    int findKey(int header, const QString& key) const;       // index of the key line or -1
    std::vector<const Line*> keysOf(const QString& section) const; // its key lines, in file order
    static Line parseLine(const QString& text);
    FileStamp stampOf() const;

    QString fileName_;
    mutable std::vector<Line> lines_;
    mutable QString eol_ = QStringLiteral("\n");
    mutable FileStamp stamp_;
    mutable bool loaded_ = false;
    int updateDepth_ = 0;
    bool pending_ = false;
};
