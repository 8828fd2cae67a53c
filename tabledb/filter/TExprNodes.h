#pragma once

#include "TExprNode.h"

#include <memory>
#include <vector>

// Owns every node of one parsed expression. Nodes live in a flat list, so freeing a tree never recurses,
// however deep it is.
class TExprNodes {
public:
    [[nodiscard]] TExprNode* Add(std::unique_ptr<TExprNode> Node) {
        Nodes.push_back(std::move(Node));
        return Nodes.back().get();
    }
    void Clear() {
        Nodes.clear();
        Root = nullptr;
    }
    [[nodiscard]] std::size_t Count() const { return Nodes.size(); }

    TExprNode* Root = nullptr;

private:
    std::vector<std::unique_ptr<TExprNode>> Nodes;
};
