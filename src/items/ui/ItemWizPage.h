#pragma once

#include "items/ItemWizard.h"
#include "items/NotesText.h"

#include <QStyle>
#include <QWizardPage>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace wf {

class FileHasher;
class MarkupViewer;
class UserPrompts;

// The item wizard's only page (Firstpage): every field of an item, top to
// bottom Order and Section, Title, Version, Date, the notes area (an
// "Editor" tab with the Bold, Italic and Underscore buttons, and a "Preview"
// tab), File / Link with "Browse for file", "Full URL", Size, and Checksum
// (read-only, with "Compute"). It binds its
// controls to an ItemWizard and forwards the user's actions to it; failures
// are shown in the error box through `prompts`.
//
// The page is entered with the focus in Title. Tab runs Title, Version,
// Date, Section, Order, File / Link, Browse, Full URL, Size, the notes, Bold,
// Italic and Underscore, then on to the wizard's buttons.
class ItemWizPage : public QWizardPage
{
    Q_OBJECT

public:
    // `wizard` and `prompts` must outlive the page.
    ItemWizPage(ItemWizard &wizard, UserPrompts &prompts, QWidget *parent = nullptr);

    // What the page holds now, as Finish stores it.
    ItemPage values() const;

    void initializePage() override;
    bool isComplete() const override;

    void FirstpageEnter();
    bool FirstpageCompleted() const;
    void edtTitleChange();
    void browseClicked();
    // File / Link left with another name: the Size and Checksum are taken
    // from that file of the local folder, or cleared, with a note under
    // the field that says why, when it cannot be read.
    void edtFilenameExit();
    // Computes the SHA-256 of the file that File / Link names (see
    // ItemWizard::localFileOf()) into Checksum; a large file with a
    // progress box whose Cancel stops it.
    void computeClicked();
    void boldClicked();
    void italicClicked();
    void underscoreClicked();
    void pgcNotesPageChanging();

private:
    QWidget *fieldLabel(const QString &text, QStyle::StandardPixmap icon, QWidget *buddy);
    QWidget *buildNotes();
    void showValues(const ItemPage &page);
    QString notes() const;
    void wrapSelection(Emphasis emphasis);
    void computeChecksum(const QString &path);

    ItemWizard &m_wizard;
    UserPrompts &m_prompts;
    QSpinBox *m_orderEdit;
    QLineEdit *m_sectionEdit;
    QLineEdit *m_titleEdit;
    QLineEdit *m_versionEdit;
    QLineEdit *m_dateEdit;
    QTabWidget *m_notesTabs = nullptr;
    QWidget *m_editorTab = nullptr;
    QPlainTextEdit *m_notesEdit = nullptr;
    QToolButton *m_boldButton = nullptr;
    QToolButton *m_italicButton = nullptr;
    QToolButton *m_underscoreButton = nullptr;
    MarkupViewer *m_notesView = nullptr;
    QLineEdit *m_fileNameEdit;
    QCheckBox *m_fullPathCheck;
    QLineEdit *m_sizeEdit;
    QLineEdit *m_checksumEdit;
    QLabel *m_lblFileNote = nullptr;
    // The File / Link whose file the Size and Checksum describe.
    QString m_examinedName;
    FileHasher *m_hasher;
};

} // namespace wf
