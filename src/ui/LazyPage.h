#pragma once

#include <QWidget>

#include <functional>

namespace wf {

// A page of a tab widget whose controls are made the first time the page is
// shown, or asked for with content(): of the window's tabs only one is in
// front at start-up, and the others cost nothing until they are opened. The
// controls are made then, so they read the fields they are bound to as they
// stand at that moment.
//
// Made late, the controls stand exactly where they would have stood: they
// fill the page as a tab widget's page fills its tab, and the Tab key reaches
// them right after whatever comes before the page.
class LazyPage : public QWidget
{
    Q_OBJECT

public:
    // `build` makes the controls as one widget, a child of the page it is
    // given.
    using Build = std::function<QWidget *(QWidget *page)>;
    explicit LazyPage(Build build, QWidget *parent = nullptr);

    // The controls, made first when they are not yet.
    QWidget *content();
    bool isBuilt() const { return m_content != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeInTabOrder();

    Build m_build;
    QWidget *m_content = nullptr;
};

} // namespace wf
