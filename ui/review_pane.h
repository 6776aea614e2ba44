// A question or answer pane: plain text, with its focus drawn as a frame
// inside the text area, since the pane's own border reaches past the
// window's edges and the keyboard user must still see where the keys go.
// In edit mode a dashed frame of its own says that typing changes the item.
// While read-only it leaves the review keys to the window. Escape, Tab, a
// double click and the context menu's "Delete This Item" are the review
// screen's; a long press opens the context menu as a right click does.
// Below the text it shows the item's pictures and a play mark for its
// sounds; a picture it cannot show leaves the " <img>" marker at the end of
// a display text, with the reason in the marker's tooltip.
#pragma once

#include <QImage>
#include <QPlainTextEdit>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/bilingual_text.h"

namespace mnemara {

class media_strip;
class picture_cache;

class review_pane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit review_pane(text_language language, QWidget* parent = nullptr);

  void set_edit_mode(bool on);
  bool edit_mode() const { return edit_mode_; }

  // Whether the context menu offers "Delete This Item" now.
  void set_delete_offered(std::function<bool()> offered) { delete_offered_ = std::move(offered); }

  // Where the pictures are read; shared by the panes.
  void set_picture_cache(picture_cache* cache);
  // A new text takes the media away.
  void clear_media();
  // with_marker: the text shown is a display text, which takes the marker.
  void set_media(const std::vector<std::string>& pictures, std::vector<std::string> sounds,
                 bool with_marker);
  const std::vector<std::string>& sounds() const { return sounds_; }
  // The height the pictures and the play mark take below the text of a pane
  // this wide; pictures not read yet at this width are asked for.
  int media_height(int pane_width);
  // The height the layout gives them.
  void set_media_room(int height);
  // The widest a picture is shown in a pane this wide, in logical pixels.
  int picture_width(int pane_width) const;
  // Every picture drawn or marked as one that cannot be shown.
  bool pictures_settled() const;
  bool has_pictures() const { return !slots_.empty(); }
  // The marker's tooltip: why each picture it stands for is not shown.
  const QString& picture_problems() const { return problems_; }
  media_strip* strip() const { return strip_; }

 signals:
  void focus_changed(bool gained);
  void escape_pressed();
  void tab_pressed();
  void double_clicked();
  void delete_item_chosen();
  void replay_requested();
  // A picture arrived or failed: the layout must count it.
  void media_changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void show_menu(const QPoint& at);

  struct picture_slot {
    QString file;
    QImage image;  // kept while the same picture is read at a new width
    bool settled = false;
    QString problem;
  };
  void read_pictures(int pane_width);
  void picture_decoded(const QString& file);
  void show_marker();
  void place_strip();

  text_language language_;
  std::function<bool()> delete_offered_;
  QTimer hold_;
  QPoint pressed_at_;
  bool held_ = false;
  bool edit_mode_ = false;

  picture_cache* pictures_ = nullptr;
  media_strip* strip_;
  std::vector<picture_slot> slots_;
  std::vector<std::string> sounds_;
  bool marker_wanted_ = false;
  int marker_at_ = -1;  // the marker's place in the text, when shown
  QString problems_;
  int media_room_ = 0;
};

}  // namespace mnemara
