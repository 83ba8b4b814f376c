#pragma once
// MathEvaluator: an infix arithmetic expression over doubles, compiled once into a postfix list of
// stack items and run as often as asked. Constant sub-expressions fold into single constants on the
// first evaluation after a compilation. Names that are neither functions nor constants become
// variables (owner sets them between evaluations) or make the compilation fail, as chosen at
// construction. Failures are return values; nothing is reported.
//
// An evaluator belongs to one owner and is used by the thread that drives it; it has no locks. The
// shared function and constant tables are built on first use (thread-safe) and read-only afterwards.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MathEvaluator {
public:
    // Works directly on the value stack: the first argument deepest, the last on top; the result
    // goes into the first argument's slot.
    using StackFunction = void (*)(double*& pTop);

    struct FunctionEntry {
        StackFunction pfn = nullptr;
        int32_t argCount = 0;
        uint8_t pure = 0;   // the result depends only on the arguments
    };

    class StackItem {
    public:
        virtual ~StackItem() = default;
        virtual void execute(double*& pTop) = 0;
        virtual bool isFunction() const = 0;
        virtual bool isFoldable() const = 0;
        virtual int getItemCount() const = 0;
    };

    class StackItemConst : public StackItem {
    public:
        explicit StackItemConst(double value) : m_value(value) {}
        void execute(double*& pTop) override { *++pTop = m_value; }
        bool isFunction() const override { return false; }
        bool isFoldable() const override { return true; }
        int getItemCount() const override { return 1; }
        double getValue() const { return m_value; }

    private:
        double m_value;
    };

    class StackItemVar : public StackItem {
    public:
        explicit StackItemVar(const double* pValue) : m_pValue(pValue) {}
        void execute(double*& pTop) override { *++pTop = m_pValue ? *m_pValue : 0.0; }
        bool isFunction() const override { return false; }
        bool isFoldable() const override { return false; }
        int getItemCount() const override { return 1; }

    private:
        const double* m_pValue;
    };

    class StackItemFunc : public StackItem {
    public:
        StackItemFunc(const FunctionEntry& entry, bool argumentsConstant)
            : m_entry(entry), m_argumentsConstant(argumentsConstant)
        {
        }
        void execute(double*& pTop) override { m_entry.pfn(pTop); }
        bool isFunction() const override { return true; }
        bool isFoldable() const override { return m_entry.pure != 0 && m_argumentsConstant; }
        int getItemCount() const override { return m_entry.argCount + 1; }

    private:
        FunctionEntry m_entry;
        bool m_argumentsConstant;
    };

    // Deeper nesting than this (parentheses, signs, function arguments) fails to compile, so that a
    // hostile text cannot exhaust the stack.
    static constexpr int kMaxNesting = 200;

    explicit MathEvaluator(bool autoCreateVariables);
    ~MathEvaluator();
    MathEvaluator(const MathEvaluator&) = delete;
    MathEvaluator& operator=(const MathEvaluator&) = delete;

    // Clears the items and parses the NUL-terminated text. True only when the whole text was consumed
    // and at least one item was made; on false the items made before the error stay and evaluate.
    bool compileExpression(const char* pszText);
    // False when there are no items (result untouched); else true with the value.
    bool evaluate(double& result);
    // The variable's value slot (name lower-cased first), or null. Stays valid until clearVariables.
    double* findVariable(const char* pszName);
    // Items that point at the removed variables must not run again: compile right after.
    void clearVariables();
    void clearItems();

    int getVariableCount() const { return static_cast<int>(m_variables.size()); }
    // Lower-case names in ascending byte order.
    std::vector<std::string> getVariableNames() const;
    int getItemListSize() const { return static_cast<int>(m_items.size()); }
    const StackItem* getItem(int i) const;
    bool isFolded() const { return m_folded; }
    bool getAutoCreateVariables() const { return m_autoCreateVariables; }

    // The process-wide tables, built on first use.
    static const std::map<std::string, double>& mathConstantTable();
    static const std::map<std::string, FunctionEntry>& mathFunctionTable();

private:
    friend class CMathExpressionParser;

    // A new variable of value 0.0, or the existing one.
    double* addVariable(const std::string& name);
    double foldItems(double* pTop);

    bool m_autoCreateVariables;
    bool m_folded = false;
    // std::map nodes keep their address for as long as the entry lives.
    std::map<std::string, double> m_variables;
    std::vector<std::unique_ptr<StackItem>> m_items;
};
