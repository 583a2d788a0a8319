#pragma once
// Choosing a location: an icon view of a directory's entries with their
// icons and titles, and the modal Save and Load dialogue around it.

#include <memory>
#include <vector>

#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>

#include "core/owned.h"
#include "core/string.h"
#include "facet/data/data_system.h"
#include "facet/qt/pattern_list.h"
#include "facet/qt/widget_arguments.h"

class QLineEdit;
class QPushButton;

namespace Nelo::Facet::Data {

// One item per entry of a location whose MIME type passes the filter, with
// the entry's "main" icon and a label of chosen properties.
class IconView : public QListWidget {
    Q_OBJECT

public:
    class Item : public QListWidgetItem {
    public:
        Item(const Location& location, File* file);
        // Deleting the file writes its changed metadata.
        ~Item() override;
        Location location;
        OwnedPointer<File> file;
    };

    IconView(const WidgetArguments& arguments, const Location& location);
    ~IconView() override;

    void SetLocation(const Location& location);
    // Rebuilds every item from the location's children.
    void Fill();
    // New copies of the selected entries' locations, in item order.
    std::vector<Location*> Selected() const;

    int Size() const { return size_; }
    const String& Fields() const { return fields_text_; }
    const String& Filter() const { return filter_text_; }
    int Number() const { return static_cast<int>(items_.size()); }
    Item* ItemAt(int index) const { return items_[static_cast<std::size_t>(index)]; }

public slots:
    void Size16();
    void Size32();
    void Size64();
    void Size128();
    void Size256();
    void Size512();
    void SetSize(int size);
    // Property keys between blanks and commas, one label line each.
    void SetFields(const Nelo::String& text);
    // MIME-type wildcards between blanks and commas ("image/* text/plain").
    void SetFilter(const Nelo::String& text);

private:
    void DeleteItems();
    void Arrange();

    std::vector<Item*> items_;
    Strings fields_;
    String fields_text_;
    String filter_text_;
    PatternList filter_;
    Location location_;
    int size_ = 0;
};

// The picture of an entry without an icon: none.
QPixmap MimeTypePixmap(const String& type, int size);

// Modal: "Save" has a name field, "Load" has not.
class Dialogue : public QDialog {
    Q_OBJECT

public:
    Dialogue(const WidgetArguments& arguments, const Location& directory, bool save, bool modal);
    ~Dialogue() override;

    // Run a dialogue on the directory. False when cancelled, with chosen left
    // alone; otherwise chosen is the chosen location.
    static bool SaveAs(const Location& directory, Location& chosen);
    static bool Load(const Location& directory, Location& chosen);

    IconView* View() const { return view_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QLineEdit* NameField() const { return name_; }
    // Null while nothing is chosen.
    const Location* Chosen() const { return location_.Raw(); }

public slots:
    void SelectionChanged();
    void TextChanged();

private:
    static bool Run(const Location& directory, Location& chosen, bool save);

    Location directory_;
    IconView* view_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool save_ = false;
    QLineEdit* name_ = nullptr;  // Save mode only
    // The selected entry's name as its bytes and as the name field shows it:
    // a name that is not UTF-8 does not survive the field's QString, so the
    // bytes stand while the field is unchanged.
    String selected_name_;
    QString selected_text_;
    OwnedPointer<Location> location_;
};

}  // namespace Nelo::Facet::Data
