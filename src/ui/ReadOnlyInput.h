#pragma once
// Read-only line edits (the picker fields: partner, handler, account,
// class ...) take their text from a picker only. The toolkit keeps typed
// keys out of them but lets an input method's committed text through, so a
// name typed in Chinese would stand in the field with no code behind it.
// The filter installed here on the application drops every input-method
// event aimed at a read-only line edit; editable fields keep the input
// method. Installed once by the program's main and by the tests' main.
class QCoreApplication;
class QEvent;
class QObject;

// True when the event is an input-method event (a commit or a composition)
// aimed at a read-only line edit: what the filter drops.
bool IsReadOnlyInputMethodEvent(QObject* watched, QEvent* event);

// Installs the filter on the application (once; a second call does nothing).
void InstallReadOnlyInputFilter(QCoreApplication& app);
