// The category forest in db.category_table: each category names its parent
// by index and a root names itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mnemara {

// Parent argument meaning "a root".
constexpr int no_parent = -1;

// Most categories a table holds: indices are 16-bit.
constexpr std::size_t max_categories = 65535;

// Categories chosen for reviews, due counts and queue picks; a category is
// selected when it lies in the subtree of a listed one. Read up to a -1 when
// one is present. A null selection pointer means every category.
using category_selection = std::vector<int>;

// The name as a category holds it: cut at its first line feed and to 127
// bytes, double quotes turned into single quotes.
std::string clean_category_name(std::string_view name);

// Finds the category called name under parent (no_parent: a root), or creates
// it. The name is cut at its first line feed and to 127 bytes, and double
// quotes become single quotes. An empty name gives 0 and creates nothing.
int add_category(std::string_view name, int parent);

// add_category for a reader that adds many: the table is indexed by parent
// and name, so a file of many categories loads in linear time rather than
// comparing each new name with every known one. Valid while categories are
// only added (by it or by add_category), not swapped or removed.
class category_finder {
 public:
  int find_or_add(std::string_view name, int parent);

 private:
  void index_new_categories();
  const std::string& key(std::string_view clean_name, int parent);

  std::unordered_map<std::string, int> index_;
  std::size_t indexed_ = 0;
  std::string key_;  // the parent's bytes, then the name
};

// Gives category index the name, cleaned by clean_category_name, and marks
// the database modified. A name that cleans to nothing changes nothing:
// false.
bool rename_category(int index, std::string_view name);

// Index 0 becomes a root named "root". Only for an empty table.
void create_root_category();

// Exchanges two slots and every reference to them.
void swap_categories(int i, int j);

// Swaps until every parent precedes its children.
void order_categories();

// Makes every category whose parent is out of range or whose parent chain
// never reaches a root into a root, so that tree walks end. Returns how many.
int repair_category_parents();

// Index of the category with that cat_id, or -1.
int category_index_by_id(std::uint16_t id);

void free_categories();

bool is_root_category(int index);

// Smallest index after `after` (-1 to start) whose parent is c, or -1.
int next_child(int c, int after);

// Whether a category of that exact name has that parent (no_parent: is a
// root). Unlike add_category, the parent's own name counts.
bool category_name_exists(std::string_view name, int parent);

bool is_in_subtree(int ancestor, int c);
bool in_categories(const category_selection* selection, int c);

// Due elements (tm_t_rpt <= today) of each category itself.
std::vector<std::uint32_t> due_per_category();

// Subtree totals for every category, then each category's own count.
std::vector<std::uint32_t> elements_per_category();

struct category_count_record {
  std::uint32_t items = 0;          // elements in the category and below
  std::uint32_t queued = 0;         // queue entries in the category and below
  std::uint32_t due = 0;            // due elements of the category itself
  std::uint32_t due_below = 0;      // due elements of the descendants
  std::uint32_t subcategories = 0;  // number of descendants
};

// Subtree records for every category, then own records; the items field of
// the first own record is 0xFFFFFFFF to end the subtree records.
std::vector<category_count_record> category_counts();

}  // namespace mnemara
