#pragma once

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orbilux {

// An element index outside the matrix.
class matrix_error : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A small rows × columns matrix. Copies share one store until one of them is written through,
// which then takes a store of its own (copy on write). Reading through a const matrix never
// copies.
template <typename T>
class matrixT {
public:
    // Every element starts at 0.
    matrixT(size_t rows, size_t columns) : m_store(std::make_shared<Store>(rows, columns)) {}

    size_t RowNo() const { return m_store->rows; }
    size_t ColNo() const { return m_store->columns; }

    // Keeps the elements both sizes share; every element outside the old size becomes 0.
    void SetSize(size_t rows, size_t columns) {
        auto resized = std::make_shared<Store>(rows, columns);
        const Store& old = *m_store;
        for (size_t r = 0; r < std::min(rows, old.rows); ++r) {
            for (size_t c = 0; c < std::min(columns, old.columns); ++c) {
                resized->At(r, c) = old.At(r, c);
            }
        }
        m_store = std::move(resized);
    }

    // Writing access: the first write after a copy detaches this matrix from the others.
    T& operator()(size_t row, size_t column) {
        Check(row, column);
        if (m_store.use_count() > 1) {
            m_store = std::make_shared<Store>(*m_store);
        }
        return m_store->At(row, column);
    }
    const T& operator()(size_t row, size_t column) const {
        Check(row, column);
        return m_store->At(row, column);
    }

    // True while this matrix and another copy still share their elements.
    bool SharesStoreWith(const matrixT& other) const { return m_store == other.m_store; }

private:
    struct Store {
        Store(size_t r, size_t c) : rows(r), columns(c), elements(r * c, T{}) {}
        T& At(size_t r, size_t c) { return elements[r * columns + c]; }
        const T& At(size_t r, size_t c) const { return elements[r * columns + c]; }
        size_t rows;
        size_t columns;
        std::vector<T> elements;
    };

    void Check(size_t row, size_t column) const {
        if (row >= m_store->rows || column >= m_store->columns) {
            throw matrix_error("matrixT::operator(): Index out of range!");
        }
    }

    std::shared_ptr<Store> m_store;
};

}  // namespace orbilux
