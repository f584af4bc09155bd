#include "outputs/newick.h"

#include "outputs/json_text.h"

namespace {

bool InGeneration(const LineageNode& node, int64_t generation) {
  return node.native && node.generation <= generation && generation < node.ended_in;
}

}  // namespace

std::string NewickOfGeneration(const std::vector<LineageNode>& tree, int64_t generation) {
  const int64_t count = static_cast<int64_t>(tree.size());
  // Which creatures the tree holds: the generation's natives and their first parents, back
  // to the first population. Parents always have smaller ids than their children.
  std::vector<char> leaf(count, 0), kept(count, 0);
  for (int64_t i = count - 1; i >= 0; --i) {
    if (InGeneration(tree[i], generation)) leaf[i] = kept[i] = 1;
    const int64_t parent = tree[i].first_parent;
    if (kept[i] && parent > 0) kept[parent - 1] = 1;
  }
  // Children in the order of their ids, as lists beside the nodes.
  std::vector<std::vector<int64_t>> children(count);
  std::vector<int64_t> roots;
  for (int64_t i = 0; i < count; ++i) {
    if (!kept[i]) continue;
    const int64_t parent = tree[i].first_parent;
    if (parent > 0) {
      children[parent - 1].push_back(i);
    } else {
      roots.push_back(i);
    }
  }
  if (roots.empty()) return "";

  // Written without recursion: a tree of many generations is as deep.
  std::string out;
  const auto length = [&](int64_t i) {
    out += ':';
    const int64_t parent = tree[i].first_parent;
    AppendInt(out, parent > 0 ? tree[i].generation - tree[parent - 1].generation : 0);
  };
  struct Step {
    int64_t node;
    size_t next;  // the next child to write
  };
  const bool joined = roots.size() > 1;
  if (joined) out += '(';
  for (size_t r = 0; r < roots.size(); ++r) {
    if (r > 0) out += ',';
    std::vector<Step> stack{{roots[r], 0}};
    if (!children[roots[r]].empty()) out += '(';
    while (!stack.empty()) {
      Step& step = stack.back();
      const std::vector<int64_t>& below = children[step.node];
      if (step.next < below.size()) {
        if (step.next > 0) out += ',';
        const int64_t child = below[step.next++];
        if (children[child].empty()) {
          AppendInt(out, child + 1);
          length(child);
        } else {
          out += '(';
          stack.push_back({child, 0});
        }
        continue;
      }
      const int64_t node = step.node;
      stack.pop_back();
      if (!below.empty()) {
        if (leaf[node]) {
          out += ',';
          AppendInt(out, node + 1);
          out += ":0";
        }
        out += ')';
      }
      AppendInt(out, node + 1);
      if (!stack.empty() || joined) length(node);
    }
  }
  if (joined) out += ')';
  out += ";\n";
  return out;
}
