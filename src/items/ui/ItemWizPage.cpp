/*
 * A wizard page for editing one item's fields, with an Editor and a Preview tab for its notes.
 * Values come from ItemWizard::enterPage through showValues and go back through values(). On the
 * way, the notes pass through NotesText between the CR LF form and the editor's breaks. Browse,
 * leaving File / Link and Compute fill Size, Date and Checksum, each inside runCommand with
 * m_prompts. m_examinedName holds the file name whose details are shown, so edtFilenameExit looks
 * at a file only after the name changes. computeChecksum waits for FileHasher::sha256 while a
 * progress dialog follows the hasher's signals.
 */
#include "items/ui/ItemWizPage.h"

#include "base/CommandErrors.h"
#include "base/Error.h"
#include "command/FileHasher.h"
#include "items/ui/MarkupViewer.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace wf {

namespace {

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The picture of an emphasis button: its letter in its own emphasis.
QIcon emphasisIcon(Emphasis emphasis, const QFont &base)
{
    // A 16 by 16 transparent picture with the letter drawn 13 pixels high. Underscore keeps the
    // default "U" and only turns underlining on.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = base;
    font.setPixelSize(13);
    QString letter = QStringLiteral("U");
    switch (emphasis) {
    case Emphasis::Bold:
        font.setBold(true);
        letter = QStringLiteral("B");
        break;
    case Emphasis::Italic:
        font.setItalic(true);
        letter = QStringLiteral("I");
        break;
    case Emphasis::Underscore:
        font.setUnderline(true);
        break;
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, letter);
    return QIcon(picture);
}

} // namespace

ItemWizPage::ItemWizPage(ItemWizard &wizard, UserPrompts &prompts, QWidget *parent)
    : QWizardPage(parent), m_wizard(wizard), m_prompts(prompts), m_orderEdit(new QSpinBox(this)),
      m_sectionEdit(lineEdit("edtSection", this)), m_titleEdit(lineEdit("edtTitle", this)),
      m_versionEdit(lineEdit("edtVersion", this)), m_dateEdit(lineEdit("edtDate", this)),
      m_fileNameEdit(lineEdit("edtFilename", this)),
      m_fullPathCheck(
          new QCheckBox(QStringLiteral("Full URL ( Hint : Also ensure file/link starts with ...   http://www    "
                                       "... etc, if using full URL )"),
                        this)),
      m_sizeEdit(lineEdit("edtSize", this)), m_checksumEdit(lineEdit("edtChecksum", this)),
      m_hasher(new FileHasher(this))
{
    setObjectName(QStringLiteral("Firstpage"));
    m_orderEdit->setObjectName(QStringLiteral("edtOrder"));
    // Opens the spin box to the whole qint32 range, so any stored order can be shown. With Qt's
    // default of 0 to 99, larger values would be clamped.
    m_orderEdit->setRange(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    m_orderEdit->setSingleStep(1);
    m_orderEdit->setMinimumWidth(100);
    m_fullPathCheck->setObjectName(QStringLiteral("cbFull"));
    auto *btnBrowse =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Browse for file"), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Without auto default, the button does not become the default button when it takes focus, so
    // Enter is left to the wizard.
    btnBrowse->setAutoDefault(false);
    m_checksumEdit->setReadOnly(true);
    // Nothing to type there: Tab passes it by.
    m_checksumEdit->setFocusPolicy(Qt::NoFocus);
    m_lblFileNote = new QLabel(this);
    m_lblFileNote->setObjectName(QStringLiteral("lblFileNote"));
    m_lblFileNote->setWordWrap(true);
    m_lblFileNote->hide();
    m_checksumEdit->setPlaceholderText(QStringLiteral("SHA-256 of the file"));
    auto *btnCompute = new QPushButton(QStringLiteral("Compute"), this);
    btnCompute->setObjectName(QStringLiteral("btnCompute"));
    btnCompute->setToolTip(QStringLiteral("Compute the SHA-256 checksum of the file"));
    btnCompute->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    // The rows that hold more than one control keep the style's gap between
    // them: a nested layout would otherwise take the grid's spacing, which
    // is none once its two directions differ.
    const int gap = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    int row = 0;
    // The lambda captures `row` by reference, so each call fills the next grid row and moves the
    // counter on.
    const auto addRow = [&](QWidget *label, QLayout *field) {
        grid->addWidget(label, row, 0);
        grid->addLayout(field, row, 1);
        ++row;
    };
    // Wraps a single widget in a layout, so addRow can take it like the rows that hold several
    // controls.
    const auto single = [](QWidget *w) {
        auto *box = new QHBoxLayout;
        box->addWidget(w);
        return box;
    };

    auto *orderRow = new QHBoxLayout;
    orderRow->setSpacing(gap);
    orderRow->addWidget(m_orderEdit);
    orderRow->addSpacing(12);
    orderRow->addWidget(fieldLabel(QStringLiteral("Section"), QStyle::SP_DirIcon, m_sectionEdit));
    orderRow->addWidget(m_sectionEdit, 1);
    addRow(fieldLabel(QStringLiteral("Order"), QStyle::SP_ArrowDown, m_orderEdit), orderRow);
    addRow(fieldLabel(QStringLiteral("Title"), QStyle::SP_FileIcon, m_titleEdit), single(m_titleEdit));
    addRow(fieldLabel(QStringLiteral("Version"), QStyle::SP_BrowserReload, m_versionEdit), single(m_versionEdit));
    addRow(fieldLabel(QStringLiteral("Date"), QStyle::SP_FileDialogInfoView, m_dateEdit), single(m_dateEdit));
    QWidget *notesArea = buildNotes();
    QWidget *notesLabel = fieldLabel(QStringLiteral("Notes"), QStyle::SP_FileDialogContentsView, m_notesEdit);
    // The notes label sits at the top of its tall cell. This row is the only stretched one, so
    // extra height goes to the notes.
    grid->addWidget(notesLabel, row, 0, Qt::AlignTop);
    grid->addWidget(notesArea, row, 1);
    grid->setRowStretch(row, 1);
    ++row;
    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(gap);
    fileRow->addWidget(m_fileNameEdit, 1);
    fileRow->addWidget(btnBrowse);
    addRow(fieldLabel(QStringLiteral("File / Link"), QStyle::SP_FileLinkIcon, m_fileNameEdit), fileRow);
    // The check box's long hint takes the whole width, labels' column included.
    grid->addWidget(m_fullPathCheck, row++, 0, 1, 2);
    // The note sits in the field column under the check box. It stays hidden until edtFilenameExit
    // cannot examine a file.
    grid->addWidget(m_lblFileNote, row++, 1);
    addRow(fieldLabel(QStringLiteral("Size"), QStyle::SP_DriveHDIcon, m_sizeEdit), single(m_sizeEdit));
    auto *checksumRow = new QHBoxLayout;
    checksumRow->setSpacing(gap);
    checksumRow->addWidget(m_checksumEdit, 1);
    checksumRow->addWidget(btnCompute);
    addRow(fieldLabel(QStringLiteral("Checksum"), QStyle::SP_DialogApplyButton, m_checksumEdit), checksumRow);
    grid->setColumnStretch(1, 1);

    // Tab goes through the fields in the order they are usually filled in,
    // from the Title, which the wizard opens in; the notes' Editor and
    // Preview tabs are reached by their accelerators (Alt+E, Alt+P).
    const QList<QWidget *> tabOrder = {m_titleEdit,    m_versionEdit, m_dateEdit,      m_sectionEdit,     m_orderEdit,
                                       m_fileNameEdit, btnBrowse,     m_fullPathCheck, m_sizeEdit,        btnCompute,
                                       m_notesEdit,    m_boldButton,  m_italicButton,  m_underscoreButton};
    // Links each widget to the next in the list. The notes editor and its buttons exist here only
    // because buildNotes ran above.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    connect(m_titleEdit, &QLineEdit::textChanged, this, &ItemWizPage::edtTitleChange);
    connect(m_sectionEdit, &QLineEdit::textChanged, this, &ItemWizPage::edtTitleChange);
    connect(btnBrowse, &QPushButton::clicked, this, &ItemWizPage::browseClicked);
    // editingFinished comes on Enter or when focus leaves. edtFilenameExit then ignores a name
    // that has not changed.
    connect(m_fileNameEdit, &QLineEdit::editingFinished, this, &ItemWizPage::edtFilenameExit);
    connect(btnCompute, &QPushButton::clicked, this, &ItemWizPage::computeClicked);
}

QWidget *ItemWizPage::fieldLabel(const QString &text, QStyle::StandardPixmap icon, QWidget *buddy)
{
    auto *label = new QWidget(this);
    auto *box = new QHBoxLayout(label);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    auto *picture = new QLabel(label);
    picture->setPixmap(style()->standardIcon(icon).pixmap(16, 16));
    auto *caption = new QLabel(text, label);
    caption->setBuddy(buddy);
    box->addWidget(picture);
    box->addWidget(caption);
    box->addStretch(1);
    return label;
}

QWidget *ItemWizPage::buildNotes()
{
    m_notesTabs = new QTabWidget(this);
    m_notesTabs->setObjectName(QStringLiteral("pgcNotes"));

    m_editorTab = new QWidget(m_notesTabs);
    m_editorTab->setObjectName(QStringLiteral("tsEditor"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    // Creates an icon-only tool button on the Editor tab, connects its click to the given slot and
    // adds it to the button row.
    const auto emphasisButton = [&](const char *name, const char *hint, Emphasis emphasis,
                                    void (ItemWizPage::*click)()) {
        auto *b = new QToolButton(m_editorTab);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIcon(emphasisIcon(emphasis, font()));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, click);
        buttons->addWidget(b);
        return b;
    };
    m_boldButton = emphasisButton("btnBold", "Bold", Emphasis::Bold, &ItemWizPage::boldClicked);
    m_italicButton = emphasisButton("btnItalic", "Italic", Emphasis::Italic, &ItemWizPage::italicClicked);
    m_underscoreButton =
        emphasisButton("btnUnderscore", "Underscore", Emphasis::Underscore, &ItemWizPage::underscoreClicked);
    buttons->addStretch(1);
    m_notesEdit = new QPlainTextEdit(m_editorTab);
    m_notesEdit->setObjectName(QStringLiteral("edtNotes"));
    m_notesEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_notesEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notesEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the emphasis buttons in the tab order instead of typing a tab character into
    // the notes.
    m_notesEdit->setTabChangesFocus(true);
    auto *editor = new QVBoxLayout(m_editorTab);
    editor->setContentsMargins(2, 2, 2, 2);
    editor->setSpacing(2);
    editor->addLayout(buttons);
    editor->addWidget(m_notesEdit, 1);
    m_notesTabs->addTab(m_editorTab, QStringLiteral("&Editor"));

    auto *tsPreview = new QWidget(m_notesTabs);
    tsPreview->setObjectName(QStringLiteral("tsPreview"));
    m_notesView = new MarkupViewer(tsPreview);
    m_notesView->setObjectName(QStringLiteral("edtView"));
    auto *preview = new QVBoxLayout(tsPreview);
    preview->setContentsMargins(2, 2, 2, 2);
    preview->addWidget(m_notesView);
    m_notesTabs->addTab(tsPreview, QStringLiteral("&Preview"));
    // The tabs stay out of the Tab chain, which runs from the notes straight
    // to their formatting buttons; a click or an accelerator still changes
    // the tab.
    m_notesTabs->setFocusPolicy(Qt::ClickFocus);
    m_notesTabs->tabBar()->setFocusPolicy(Qt::ClickFocus);

    // Fires for a switch to either tab, so the preview is rebuilt from the editor each time the
    // tabs change.
    connect(m_notesTabs, &QTabWidget::currentChanged, this, &ItemWizPage::pgcNotesPageChanging);
    return m_notesTabs;
}

void ItemWizPage::initializePage()
{
    FirstpageEnter();
}

bool ItemWizPage::isComplete() const
{
    return FirstpageCompleted();
}

void ItemWizPage::FirstpageEnter()
{
    // Each visit to the page starts on the Editor tab.
    m_notesTabs->setCurrentWidget(m_editorTab);
    // When enterPage gives no values, the fields keep what they show. Completeness is still
    // re-evaluated.
    if (const std::optional<ItemPage> page = m_wizard.enterPage())
        showValues(*page);
    emit completeChanged();
}

bool ItemWizPage::FirstpageCompleted() const
{
    // Only the title decides whether the page is complete. The section's connection only makes the
    // wizard ask again.
    return ItemWizard::isComplete(m_titleEdit->text());
}

void ItemWizPage::edtTitleChange()
{
    emit completeChanged();
}

void ItemWizPage::showValues(const ItemPage &page)
{
    m_orderEdit->setValue(page.order);
    m_titleEdit->setText(page.title);
    m_notesEdit->setPlainText(NotesText::toEditor(page.notes));
    m_fileNameEdit->setText(page.fileName);
    m_fullPathCheck->setChecked(page.full);
    m_sizeEdit->setText(page.size);
    m_dateEdit->setText(page.date);
    m_versionEdit->setText(page.version);
    m_sectionEdit->setText(page.section);
    m_checksumEdit->setText(page.checksum);
    // Records the shown name, so leaving File / Link without a change does not examine the file
    // again.
    m_examinedName = page.fileName;
    m_lblFileNote->hide();
}

QString ItemWizPage::notes() const
{
    // The raw text, so that a no-break space stays one.
    return NotesText::fromEditor(m_notesEdit->document()->toRawText());
}

ItemPage ItemWizPage::values() const
{
    ItemPage page;
    // The order is parsed from the spin box's text by orderFromText, not taken from value().
    page.order = ItemWizard::orderFromText(m_orderEdit->cleanText());
    page.title = m_titleEdit->text();
    page.notes = notes();
    page.fileName = m_fileNameEdit->text();
    page.full = m_fullPathCheck->isChecked();
    page.size = m_sizeEdit->text();
    page.date = m_dateEdit->text();
    page.version = m_versionEdit->text();
    page.section = m_sectionEdit->text();
    page.checksum = m_checksumEdit->text();
    return page;
}

void ItemWizPage::browseClicked()
{
    runCommand(m_prompts, [this] {
        const std::optional<BrowsedFile> file = m_wizard.browse(m_prompts);
        // Without a browsed file, nothing on the page changes.
        if (!file)
            return;
        m_fileNameEdit->setText(file->fileName);
        m_examinedName = file->fileName;
        m_lblFileNote->hide();
        m_sizeEdit->setText(file->size);
        m_dateEdit->setText(file->date);
        // The old checksum was another file's.
        m_checksumEdit->clear();
        if (m_wizard.checksumOnBrowse())
            computeChecksum(file->path);
    });
}

void ItemWizPage::edtFilenameExit()
{
    // The trimmed name is compared with the name last examined. Only a changed name goes on.
    const QString name = m_fileNameEdit->text().trimmed();
    if (name == m_examinedName)
        return;
    m_examinedName = name;
    m_lblFileNote->hide();
    // A link to another site has no file here to measure.
    if (m_fullPathCheck->isChecked() || name.isEmpty())
        return;
    runCommand(m_prompts, [this, name] {
        // Read before the clear below. A checksum that was shown before is computed again for the
        // new file.
        const bool hadChecksum = !m_checksumEdit->text().isEmpty();
        // The Size and Checksum were the old file's.
        m_sizeEdit->clear();
        m_checksumEdit->clear();
        const QString path = m_wizard.localFileOf(name);
        std::optional<BrowsedFile> file;
        QString why;
        try {
            // A missing file gives no result and any other failure throws Error. Either way, `why`
            // explains the cleared fields in the note.
            file = ItemWizard::examineFile(path);
            if (!file)
                why = QStringLiteral("there is no file %1").arg(QDir::toNativeSeparators(path));
        } catch (const Error &e) {
            why = e.message();
        }
        if (!file) {
            m_lblFileNote->setText(QStringLiteral("Size and Checksum cleared: %1").arg(why));
            m_lblFileNote->show();
            return;
        }
        m_sizeEdit->setText(file->size);
        // Computes the checksum when the wizard asks for one on browse, or when the previous file
        // had one shown.
        if (m_wizard.checksumOnBrowse() || hadChecksum)
            computeChecksum(file->path);
    });
}

void ItemWizPage::computeClicked()
{
    runCommand(m_prompts, [this] {
        const QString name = m_fileNameEdit->text();
        // The Error thrown here is passed to runCommand, which also covers the missing-file case
        // below.
        if (name.isEmpty() || m_fullPathCheck->isChecked())
            throw Error(
                QStringLiteral("A checksum is computed for a file of the local folder: File / Link names none"));
        const QString path = m_wizard.localFileOf(name);
        if (!QFileInfo::exists(path))
            throw Error(
                QStringLiteral("Cannot compute the checksum: there is no file %1").arg(QDir::toNativeSeparators(path)));
        computeChecksum(path);
    });
}

void ItemWizPage::computeChecksum(const QString &path)
{
    // Only a large file, read on the worker thread, reports progress.
    QProgressDialog progress(this);
    progress.setWindowTitle(QStringLiteral("Checksum"));
    progress.setMinimumDuration(0);
    // Without these two settings, reaching 100 would hide or reset the dialog before sha256
    // returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const QMetaObject::Connection started =
        connect(m_hasher, &FileHasher::started, &progress, [&](const QString &name) {
            progress.setLabelText(QStringLiteral("Computing the SHA-256 checksum of %1...").arg(name));
            progress.setRange(0, 100);
            progress.setValue(0);
            progress.show();
        });
    const QMetaObject::Connection moved =
        connect(m_hasher, &FileHasher::progress, &progress,
                [&](qint64 bytes, qint64 total) { progress.setValue(total > 0 ? int(bytes * 100 / total) : 0); });
    connect(&progress, &QProgressDialog::canceled, m_hasher, &FileHasher::cancel);
    // The lambdas capture the stack dialog by reference. The guard disconnects both hasher
    // connections on every exit, an exception included.
    const auto done = qScopeGuard([&] {
        disconnect(started);
        disconnect(moved);
    });
    m_checksumEdit->setText(m_hasher->sha256(path));
}

void ItemWizPage::wrapSelection(Emphasis emphasis)
{
    // Both selection ends are editor positions, where each line break counts as one.
    const QTextCursor cursor = m_notesEdit->textCursor();
    const int start = cursor.selectionStart();
    // The raw text keeps the paragraph separators that notesOffset counts as line breaks.
    const std::optional<QString> wrapped = NotesText::wrapEditorSelection(m_notesEdit->document()->toRawText(), start,
                                                                          cursor.selectionEnd() - start, emphasis);
    if (wrapped)
        m_notesEdit->setPlainText(NotesText::toEditor(*wrapped));
}

void ItemWizPage::boldClicked()
{
    wrapSelection(Emphasis::Bold);
}

void ItemWizPage::italicClicked()
{
    wrapSelection(Emphasis::Italic);
}

void ItemWizPage::underscoreClicked()
{
    wrapSelection(Emphasis::Underscore);
}

void ItemWizPage::pgcNotesPageChanging()
{
    // The preview is rebuilt from the notes as they stand in the editor, not from the stored item.
    m_notesView->setMarkup(NotesText::previewText(notes()));
}

} // namespace wf
