#pragma once
// The form: the generic editor of an object that keeps its state as
// resources. The object's edit description says, value by value, which
// control edits it, under which title and in which section; values it does
// not describe get a line editor. The form keeps the values as text in a
// store of its own, moves changed values into the object, and draws
// collapsible sections with rounded, coloured header bars.

#include <map>
#include <memory>
#include <vector>

#include <QtWidgets/QFrame>

#include "core/range.h"
#include "core/string.h"
#include "facet/app/ui_resources.h"
#include "facet/help/help_base.h"
#include "facet/qt/widget_arguments.h"

class QGridLayout;
class QLabel;
class QSpacerItem;

namespace Nelo {
class Resourced;
class Resources;
}  // namespace Nelo

namespace Nelo::Facet {

class Slider;

// A frame with a two-column grid whose preferred width its owner may set.
class PandoraGrid : public QFrame {
    Q_OBJECT

public:
    explicit PandoraGrid(const WidgetArguments& arguments);
    ~PandoraGrid() override;

    // -1 keeps the frame's own width.
    void SetHintWidth(int width) { hint_width_ = width; }
    QSize sizeHint() const override;

protected:
    QGridLayout* grid_;
    int hint_width_ = -1;
};

namespace Dialogue {

class Pandora : public PandoraGrid, public HelpBase {
    Q_OBJECT

public:
    class Item {
    public:
        virtual ~Item();
    };
    // A label and a control, both child widgets of the form.
    class Line : public Item {
    public:
        Line(QLabel* label, QWidget* control) : label(label), control(control) {}
        QLabel* label;
        QWidget* control;
    };
    class Section : public Item {
    public:
        Section(const String& title, bool open) : title(title), open(open) {}
        String title;
        bool open;
        int depth = 0;
        // Set while the header takes part in the layout.
        bool shown = false;
        // Owned by the grid layout.
        QSpacerItem* header = nullptr;
        QSpacerItem* end = nullptr;
        std::vector<std::unique_ptr<Item>> children;
    };
    using Items = std::vector<std::unique_ptr<Item>>;

    // The object must outlive the form. Raises "Returning a NULL pointer" for
    // a missing description or an entry that is no nested description.
    Pandora(const WidgetArguments& arguments, Resourced* object);
    ~Pandora() override;

    UiResources& Store() { return store_; }
    const Items& Rows() const { return rows_; }
    const std::vector<Section*>& Sections() const { return sections_; }
    int HeaderHeight() const { return header_height_; }
    int IndentationStep() const { return indentation_step_; }
    // The section header's frame as painted: header row and, when open, its rows.
    QRect SectionFrame(const Section& section) const;

    QSize sizeHint() const override;

public Q_SLOTS:
    // Pushes the store's text of the key into the object, then lets it
    // notify; an empty key pushes the whole store.
    void UpdateResourced(const String& key);
    // Refills the store from the object; every control re-reads once.
    void UpdateFromResourced();
    void setFont(const QFont& font);
    // "main" gives the form's help text; other topics go to the help base.
    String HelpText(const String& topic) const override;
    void SetHelp(const String& text);

Q_SIGNALS:
    void ResourcedChanged(const String& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Maps {
        std::map<String, Items*> lists;
        std::map<String, Section*> sections;
    };
    void Build(const String& prefix, const Resources& description, Maps& maps);
    // One entry of a description; a failure names the entry's key.
    void BuildEntry(const String& prefix, const Resource& entry, Maps& maps);
    // The list that the section path leads to, made as needed.
    Items* SectionList(const String& path, Maps& maps);
    QWidget* NewControl(const String& type, const Resources& options, const String& key);
    static void ApplySliderOptions(Facet::Slider& slider, const Resources& options);
    void Relayout();
    void LayOut(Items& items, int depth);
    void AddRowGap();
    int NewRow() { return row_++; }
    // The widths that the closed section's rows need, over all its descendants.
    void MeasureClosed(const Items& items, int depth, int& label_width, int& control_width) const;
    void HideBelow(Items& items);

    Resourced* object_;
    UiResources store_;
    Items rows_;
    std::vector<Section*> sections_;
    int label_gap_ = 1, row_gap_ = 1, section_end_space_ = 1, indentation_step_ = 2, header_height_ = 1;
    String help_;
    int row_ = 0;
};

}  // namespace Dialogue
}  // namespace Nelo::Facet
