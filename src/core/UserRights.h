#pragma once
// Operators and their rights, without widgets: who may do what on the
// operator page, the checks of the operator editor, the characters its
// fields accept, and the storage of operators (ZlUserInfo) and of their
// rights (ZlUserModule, copied from the template ZlFunModule).
//
// Passwords and hint answers are kept in their stored form
// (PasswordHash.h); hint questions as text. Every operator value reaches
// the SQL as a parameter. Database failures raise EDatabaseError.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TAdoConnection;

// --- who may do what ------------------------------------------------------

// The built-in operator: the code "admin" in any letter case (codes are
// compared as the account set compares them).
bool IsBuiltInOperator(const QString& code);
// The logged-in operator is the administrator: CurUserCode, trimmed, is the
// built-in operator.
bool IsAdministrator(const QString& curUserCode);

// The operator page's actions on the selected row.
enum class TOperatorAction { SelectAll, Clean, SaveRights, Modify, Delete };

// The warning that refuses the action of the logged-in operator `curUser`
// on the row of `rowCode`, or an empty text when it may go on. Only the
// administrator changes or saves rights (of any row, its own included);
// another operator edits only its own row and deletes nothing; the
// built-in operator's rights are never changed and it is never deleted.
QString OperatorActionRefusal(TOperatorAction action, const QString& curUser, const QString& rowCode);

// --- the operator editor --------------------------------------------------

// The most characters of a password, wherever one is typed or prompted
// for: the login's field takes no more, so no dialog may store a longer one.
inline constexpr int kPasswordMaxLength = 20;

// Characters the code field accepts: the digits and the ASCII letters.
bool IsOperatorCodeChar(char32_t c);
// Characters the password fields accept: those of the code and "!._~".
bool IsPasswordChar(char32_t c);
// `text` without the characters `accept` refuses, taken whole (a character
// outside the basic plane counts once).
QString FilterChars(const QString& text, bool (*accept)(char32_t));

inline const QString kStateInUse = QStringLiteral("使用");
inline const QString kStateDisabled = QStringLiteral("停用");
// The hint questions the editors offer.
QStringList HintQuestions();

enum class TEditMode { otAdd, otEdit };

// What the editor holds, as typed.
struct TOperatorInput {
    QString code, name, password, password2, state, question, answer, note;
};

// The field a failed check sends the operator to.
enum class TInputField { None, Code, Name, Question, Answer, Password2, State };

struct TInputCheck {
    QString message; // empty: the input passes
    TInputField field = TInputField::None;
    bool ok() const { return message.isEmpty(); }
};

// The editor's checks in their order; `codeExists` answers whether a row
// with the trimmed code is stored (asked only when adding); `nameTaken`
// whether another operator than the one of the code has the trimmed name
// (asked when adding and when editing: the login picks operators by name).
TInputCheck CheckOperatorInput(TEditMode mode, const TOperatorInput& in,
                               const std::function<bool(const QString&)>& codeExists,
                               const std::function<bool(const QString& name, const QString& code)>& nameTaken = {});

// --- storage --------------------------------------------------------------

// One rights row of an operator (ZlUserModule).
struct TRightRow {
    int MainKey = 0;
    int UpKey = 0;
    QString ModuleEnName;
    QString ModuleChName;
    int IfForm = 0;
    int CanPop = 0;
};

// An operator's row as the editor reads it (texts trimmed; the stored forms
// as stored).
struct TOperatorRow {
    QString UserCode, UserName, UserPassWord, UserWenTi, UserDaan, UserNote;
    int UseState = 1;
};

class TOperatorStore {
public:
    explicit TOperatorStore(TAdoConnection& con);

    // --- rights
    // The operator's rights rows ordered by UpKey (then MainKey).
    QList<TRightRow> LoadRights(const QString& userCode) const;
    // Stores CanPop for each (MainKey, CanPop) of the operator in one
    // transaction: every row or none. Raises on the first failure after
    // rolling back.
    void SaveRights(const QString& userCode, const QList<QPair<int, int>>& canPop);

    // --- operators
    // True when a row with the trimmed code is stored.
    bool CodeExists(const QString& code) const;
    // True when an operator other than the one of `code` has the trimmed
    // name, compared as the login compares it.
    bool NameTaken(const QString& name, const QString& code) const;
    std::optional<TOperatorRow> Read(const QString& code) const;
    // A new operator (texts trimmed; password and answer in their stored
    // form) with one denied rights row per template row, in one
    // transaction: both or nothing.
    void AddOperator(const TOperatorInput& in);
    // Changes the operator of the code: name, state and note always; the
    // password, question and answer only when typed (not blank).
    void UpdateOperator(const QString& code, const TOperatorInput& in);
    // Deletes the operator of the code and its rights in one transaction.
    void DeleteOperator(const QString& code);

    // --- the logged-in operator's own secrets
    // True when `typed` is the operator's password (trimmed, letter case
    // ignored); a plain stored value is replaced by its stored form on a
    // match. False when there is no such operator.
    bool PasswordMatches(const QString& code, const QString& typed);
    // Stores the stored form of the trimmed new password.
    void SetPassword(const QString& code, const QString& newPassword);
    // The operator's hint question, trimmed ("" when there is none).
    QString HintQuestion(const QString& code) const;
    // True when password and answer match their stored forms and the
    // trimmed question equals the stored one as the engine compares text.
    bool HintMatches(const QString& code, const QString& password, const QString& question,
                     const QString& answer);
    // Stores the trimmed question and the stored form of the trimmed answer.
    void SetHint(const QString& code, const QString& question, const QString& answer);

private:
    TAdoConnection& con_;
};
