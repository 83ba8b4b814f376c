#pragma once
// The DSP language grammar. T supplies every semantic action as a static function taking the
// matched (first, last) range and the condition AreWaveNamesReserved. The translator and the
// code editor's colouring both instantiate it, so the two always agree.

#include <cctype>
#include <cstddef>
#include <type_traits>

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_if.hpp>
#include <boost/spirit/include/classic_symbols.hpp>

#include "dsp/DspColouringHooks.h"

namespace dspgrammar {

namespace sp = boost::spirit::classic;

// A keyword inside a lexeme: the text, not followed by a character of an identifier.
inline auto Kw(const char* psz) { return sp::str_p(psz) >> ~sp::eps_p(sp::alnum_p | sp::ch_p('_')); }

// "0x" and 1 to maxHexDigits hex digits, or a decimal integer (with a sign when allowed), inside the
// range [minValue, maxValue]; a value outside the range does not match.
class CBoundedNumberParser : public sp::parser<CBoundedNumberParser> {
public:
    typedef CBoundedNumberParser self_t;
    CBoundedNumberParser(int maxHexDigits, bool allowSign, long long minValue, long long maxValue)
        : m_maxHexDigits(maxHexDigits), m_allowSign(allowSign), m_min(minValue), m_max(maxValue)
    {
    }

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const
    {
        typedef typename ScannerT::iterator_t iterator_t;
        iterator_t save = scan.first;
        iterator_t it = scan.first;
        const iterator_t end = scan.last;
        long long value = 0;
        std::size_t length = 0;
        if (it != end && *it == '0' && it + 1 != end && *(it + 1) == 'x') {
            it += 2;
            int digits = 0;
            while (it != end && digits < m_maxHexDigits && std::isxdigit(static_cast<unsigned char>(*it))) {
                char c = *it;
                int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
                value = value * 16 + d;
                ++it;
                ++digits;
            }
            if (digits == 0)
                return scan.no_match();
        } else {
            bool negative = false;
            if (m_allowSign && it != end && (*it == '-' || *it == '+')) {
                negative = *it == '-';
                ++it;
            }
            int digits = 0;
            while (it != end && *it >= '0' && *it <= '9') {
                if (value <= 100000000000LL)
                    value = value * 10 + (*it - '0');
                ++it;
                ++digits;
            }
            if (digits == 0)
                return scan.no_match();
            if (negative)
                value = -value;
        }
        if (value < m_min || value > m_max)
            return scan.no_match();
        length = static_cast<std::size_t>(it - save);
        scan.first = it;
        return scan.create_match(length, sp::nil_t(), save, it);
    }

private:
    int m_maxHexDigits;
    bool m_allowSign;
    long long m_min;
    long long m_max;
};

// Texts are typed by hand and pasted: recursion deeper than this fails as a syntax error
// instead of running out of stack.
constexpr int kMaxNesting = 200;

// Counts the nesting of its subject in *pDepth and fails past kMaxNesting.
template <typename SubjectT>
class CNestingLimit : public sp::unary<SubjectT, sp::parser<CNestingLimit<SubjectT>>> {
public:
    typedef CNestingLimit<SubjectT> self_t;
    typedef sp::unary<SubjectT, sp::parser<self_t>> base_t;
    template <typename ScannerT>
    struct result {
        typedef typename sp::parser_result<SubjectT, ScannerT>::type type;
    };

    CNestingLimit(SubjectT const& subject, int* pDepth) : base_t(subject), m_pDepth(pDepth) {}

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const
    {
        if (*m_pDepth >= kMaxNesting)
            return scan.no_match();
        // Actions may throw; the count must come back down all the same.
        struct SLevel {
            int* p;
            ~SLevel() { --*p; }
        } level{m_pDepth};
        ++*m_pDepth;
        return this->subject().parse(scan);
    }

private:
    int* m_pDepth;
};

// A look-ahead whose subject keeps its actions (eps_p runs its subject without them), so that
// the colouring sees the token it looked at.
template <typename SubjectT>
class CPeek : public sp::unary<SubjectT, sp::parser<CPeek<SubjectT>>> {
public:
    typedef CPeek<SubjectT> self_t;
    typedef sp::unary<SubjectT, sp::parser<self_t>> base_t;

    explicit CPeek(SubjectT const& subject) : base_t(subject) {}

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const
    {
        const typename ScannerT::iterator_t save = scan.first;
        const bool hit = static_cast<bool>(this->subject().parse(scan));
        scan.first = save;
        return hit ? scan.empty_match() : scan.no_match();
    }
};

}  // namespace dspgrammar

template <typename T>
class CDspBase {
public:
    typedef boost::spirit::classic::symbols<> NameTable;

    // Nesting of expressions and blocks in the parse under way.
    static inline int s_nesting = 0;

    // One blank, "//" line comment or "/* */" comment (which do not nest; an open one is no comment).
    // Written by hand: the scanner runs it before every token, so it must be cheap.
    struct DspCommentGrammer : public boost::spirit::classic::parser<DspCommentGrammer> {
        typedef DspCommentGrammer self_t;

        template <typename ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const
        {
            typedef typename ScannerT::iterator_t iterator_t;
            const iterator_t save = scan.first;
            const iterator_t last = scan.last;
            iterator_t it = save;
            if (it == last)
                return scan.no_match();
            const char c = *it;
            boost::spirit::classic::nil_t none;
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                ++it;
            } else if (c == '/' && it + 1 != last && *(it + 1) == '/') {
                it += 2;
                while (it != last && *it != '\n' && *it != '\r')
                    ++it;
                scan.do_action(&T::OnLineComment, none, save, it);
            } else if (c == '/' && it + 1 != last && *(it + 1) == '*') {
                it += 2;
                while (it != last && !(*it == '*' && it + 1 != last && *(it + 1) == '/'))
                    ++it;
                if (it == last)
                    return scan.no_match();
                it += 2;
                scan.do_action(&T::OnBlockComment, none, save, it);
            } else {
                return scan.no_match();
            }
            scan.first = it;
            return scan.create_match(static_cast<std::size_t>(it - save), boost::spirit::classic::nil_t(), save, it);
        }
    };

    struct DspGrammer : public boost::spirit::classic::grammar<DspGrammer> {
        DspGrammer(NameTable& scalarNames, NameTable& arrayNames) : m_scalarNames(scalarNames), m_arrayNames(arrayNames) {}
        NameTable& m_scalarNames;
        NameTable& m_arrayNames;

        template <typename ScannerT>
        struct definition {
            typedef boost::spirit::classic::rule<ScannerT> rule_t;

            rule_t program, declaration, statement, innerStatement, assignment, assignmentOperator;
            rule_t hopBlock, loopBlock, stageBlock;
            rule_t targetChannelSet, targetChannelSelect, channelSet, channelSelect;
            rule_t expression, shiftExpression, sumExpression, comparisonExpression, productExpression;
            rule_t powerExpression, unaryExpression, primary, functionCall;
            rule_t newIdentifier, newScalarName, newArrayName, scalarName, arrayName;
            rule_t floatLiteral, doubleLiteral, intLiteral, boolLiteral, arraySize, loopCount, stageNumber, hopSize;
            rule_t channelDigit;
            rule_t floatValue, doubleValue, intValue, boolValue, floatArrayInit, doubleArrayInit, intArrayInit;
            rule_t floatDeclarator, doubleDeclarator, intDeclarator, boolDeclarator;
            NameTable hopSizeTable;

            explicit definition(const DspGrammer& self)
            {
                namespace sp = boost::spirit::classic;
                using dspgrammar::Kw;
                using sp::ch_p;
                using sp::eps_p;
                using sp::lexeme_d;
                using sp::str_p;

                hopSizeTable.add("2")("4")("8")("16")("32")("64")("128")("256")("512")("1024")("2048")("4096")("8192");
                const auto identChar = sp::alnum_p | ch_p('_');
                const auto hex8 = sp::uint_parser<unsigned, 16, 1, 8>();
                const auto hex16 = sp::uint_parser<unsigned long long, 16, 1, 16>();
                // Punctuation and operators: each one a token of its own for the colouring.
                const auto sym = [](const char* psz) { return str_p(psz)[&T::OnSymbol]; };
                const auto op = [](const char* psz) { return lexeme_d[str_p(psz)][&T::OnSymbol]; };
                const auto nested = [](const auto& p) {
                    return dspgrammar::CNestingLimit<std::decay_t<decltype(p)>>(p, &CDspBase::s_nesting);
                };

                // --- lexemes
                const auto reservedWord =
                    (Kw("eax") | Kw("ebx") | Kw("ecx") | Kw("edx") | Kw("ebp") | Kw("edi") | Kw("esi") | Kw("rax") |
                     Kw("rbx") | Kw("rcx") | Kw("rdx") | Kw("rbp") | Kw("rdi") | Kw("rsi")) |
                    sp::if_p(&T::AreWaveNamesReserved)[Kw("sine") | Kw("dsine") | Kw("cosine") | Kw("dcosine") |
                                                       Kw("sawtooth") | Kw("dsawtooth") | Kw("triangle") |
                                                       Kw("dtriangle")]
                        .else_p[eps_p];
                newIdentifier = lexeme_d[(((sp::alpha_p | ch_p('_')) >> *identChar) - self.m_scalarNames) -
                                         self.m_arrayNames - reservedWord];
                newScalarName = (newIdentifier >> ~eps_p(sym("[")))[self.m_scalarNames.add][&T::OnDeclName];
                newArrayName = (newIdentifier >> dspgrammar::CPeek(sym("[")))[self.m_arrayNames.add][&T::OnDeclName];
                scalarName = lexeme_d[self.m_scalarNames >> ~eps_p(identChar)];
                arrayName = lexeme_d[self.m_arrayNames >> ~eps_p(identChar)] >> eps_p(sym("["));

                floatLiteral = lexeme_d[(str_p("0x") >> hex8) | sp::real_p];
                doubleLiteral = lexeme_d[(str_p("0x") >> hex16) | sp::real_p];
                intLiteral = lexeme_d[(str_p("0x") >> hex8) | sp::int_p];
                boolLiteral = lexeme_d[Kw("true") | Kw("false")];
                arraySize = lexeme_d[dspgrammar::CBoundedNumberParser(8, true, 1, 2147483647LL)];
                loopCount = lexeme_d[dspgrammar::CBoundedNumberParser(4, false, 1, 32768)];
                stageNumber = lexeme_d[!str_p("0x") >> sp::range_p('0', '3')];
                channelDigit = sp::range_p('0', '3');
                hopSize = lexeme_d[hopSizeTable >> ~eps_p(identChar)];

                // --- declarations
                floatValue = (floatLiteral | (sym("{") >> floatLiteral >> sym(",") >> floatLiteral >> sym(",") >>
                                              floatLiteral >> sym(",") >> floatLiteral >> sym("}")))[&T::OnDeclInitValue];
                doubleValue = (doubleLiteral | (sym("{") >> doubleLiteral >> sym(",") >> doubleLiteral >> sym(",") >>
                                                doubleLiteral >> sym(",") >> doubleLiteral >> sym("}")))[&T::OnDeclInitValue];
                intValue = (intLiteral | (sym("{") >> intLiteral >> sym(",") >> intLiteral >> sym(",") >> intLiteral >>
                                          sym(",") >> intLiteral >> sym("}")))[&T::OnDeclInitValue];
                boolValue = (boolLiteral | (sym("{") >> boolLiteral >> sym(",") >> boolLiteral >> sym(",") >>
                                            boolLiteral >> sym(",") >> boolLiteral >> sym("}")))[&T::OnDeclInitValue];
                const auto randKeyword = lexeme_d[Kw("rand")][&T::OnDeclInitFunc];
                floatArrayInit =
                    (randKeyword >> sym("(") >> !(floatLiteral >> !(sym(",") >> floatLiteral)) >> sym(")")) | floatValue;
                doubleArrayInit =
                    (randKeyword >> sym("(") >> !(doubleLiteral >> !(sym(",") >> doubleLiteral)) >> sym(")")) | doubleValue;
                intArrayInit =
                    (randKeyword >> sym("(") >> !(intLiteral >> !(sym(",") >> intLiteral)) >> sym(")")) | intValue;

#define QN_DSP_DECLARATOR(arrayInit, valueInit)                                                                 \
    (newArrayName >> sym("[") >> arraySize[&T::OnDeclArraySize] >> sym("]") >>                                  \
     !((sym("=") >> arrayInit)[&T::OnDeclInit]))[&T::OnDeclNext] |                                              \
        (newScalarName >> !((sym("=") >> valueInit)[&T::OnDeclInit]))[&T::OnDeclEnd]
                floatDeclarator = QN_DSP_DECLARATOR(floatArrayInit, floatValue);
                doubleDeclarator = QN_DSP_DECLARATOR(doubleArrayInit, doubleValue);
                intDeclarator = QN_DSP_DECLARATOR(intArrayInit, intValue);
                boolDeclarator = QN_DSP_DECLARATOR(boolValue, boolValue);
#undef QN_DSP_DECLARATOR

                declaration =
                    (lexeme_d[Kw("streamout") | Kw("polyout") | Kw("monoout") | Kw("streamdoubleout") |
                              Kw("polydoubleout") | Kw("monodoubleout") | Kw("streamboolout") | Kw("polyboolout") |
                              Kw("polyintout")][&T::OnDeclIoKeyword] >>
                     (newScalarName[&T::OnDeclEnd] % sym(",")) >> sym(";")) |
                    (lexeme_d[Kw("streamin") | Kw("polyin") | Kw("monoin") | Kw("streamdoublein") | Kw("polydoublein") |
                              Kw("monodoublein") | Kw("streamboolin") | Kw("polyboolin") |
                              Kw("polyintin")][&T::OnDeclIoKeyword] >>
                     (newScalarName[&T::OnDeclEnd] % sym(",")) >> sym(";")) |
                    (lexeme_d[Kw("memin") | Kw("floatarrayin")][&T::OnDeclIoKeyword] >>
                     ((newArrayName >> sym("[") >> arraySize[&T::OnDeclArraySize] >> sym("]"))[&T::OnDeclNext] %
                      sym(",")) >>
                     sym(";")) |
                    (lexeme_d[Kw("float")][&T::OnDeclTypeKeyword] >> (floatDeclarator % sym(",")) >> sym(";")) |
                    (lexeme_d[Kw("double")][&T::OnDeclTypeKeyword] >> (doubleDeclarator % sym(",")) >> sym(";")) |
                    (lexeme_d[Kw("int")][&T::OnDeclTypeKeyword] >> (intDeclarator % sym(",")) >> sym(";")) |
                    (lexeme_d[Kw("bool")][&T::OnDeclTypeKeyword] >> (boolDeclarator % sym(",")) >> sym(";"));

                // --- statements
                targetChannelSet = sym("{") >> (channelDigit[&T::OnTargetMaskLane] % sym(",")) >> sym("}");
                targetChannelSelect = sym("(") >> channelDigit[&T::OnTargetChannel] >> sym(")");
                channelSet = sym("{") >> (channelDigit[&T::OnOperandMaskLane] % sym(",")) >> sym("}");
                channelSelect = sym("(") >> channelDigit[&T::OnOperandChannel] >> sym(")");
                assignmentOperator = (sym("=") | (sym("+") >> sym("=")) | (sym("-") >> sym("=")) |
                                      (sym("*") >> sym("=")) | (sym("/") >> sym("=")) | (sym("&") >> sym("=")) |
                                      (sym("|") >> sym("=")) | (sym("~") >> sym("=")) | (sym("%") >> sym("=")) |
                                      (sym("^") >> sym("=")))[&T::OnAssignOperator];
                assignment = (scalarName[&T::OnTargetName] >> !targetChannelSet >> !targetChannelSelect >>
                              assignmentOperator >> expression >> sym(";"))[&T::OnAssign] |
                             (arrayName[&T::OnTargetName] >> sym("[") >> expression >> sym("]") >> !targetChannelSet >>
                              !targetChannelSelect >> assignmentOperator >> expression >> sym(";"))[&T::OnArrayAssign];
                hopBlock = lexeme_d[Kw("hop")][&T::OnBlockKeyword][&T::OnHopKeyword] >> sym("(") >>
                           hopSize[&T::OnHopStart] >> sym(")") >> sym("{") >> *innerStatement >>
                           op("}")[&T::OnHopEnd];
                loopBlock = lexeme_d[Kw("loop")][&T::OnBlockKeyword][&T::OnLoopKeyword] >> sym("(") >>
                            ((loopCount[&T::OnLoopCount] >> sym(")")) | (expression[&T::OnLoopTerm] >> sym(")"))) >>
                            op("{")[&T::OnLoopStart] >> *innerStatement >> op("}")[&T::OnLoopEnd];
                stageBlock = lexeme_d[Kw("stage")][&T::OnStageKeyword] >> sym("(") >>
                             stageNumber[&T::OnStageNumber] >> sym(")") >> sym("{") >> *innerStatement >>
                             op("}")[&T::OnStageEnd];
                innerStatement = nested(assignment | hopBlock | loopBlock);
                statement = stageBlock | assignment | hopBlock | loopBlock;

                // --- expressions, loosest first
                expression = shiftExpression >>
                             *((sym("?") >> shiftExpression >> sym(":") >> shiftExpression)[&T::OnConditional]);
                shiftExpression = sumExpression >> *((op("<<") >> sumExpression)[&T::OnShiftLeft] |
                                                     (op(">>") >> sumExpression)[&T::OnShiftRight] |
                                                     (op(">>>") >> sumExpression)[&T::OnShiftRightArithmetic]);
                sumExpression = comparisonExpression >> *((sym("+") >> comparisonExpression)[&T::OnAdd] |
                                                          (sym("-") >> comparisonExpression)[&T::OnSubtract]);
                comparisonExpression = productExpression >> *((sym("<") >> productExpression)[&T::OnLess] |
                                                              (op("<=") >> productExpression)[&T::OnLessEqual] |
                                                              (sym(">") >> productExpression)[&T::OnGreater] |
                                                              (op(">=") >> productExpression)[&T::OnGreaterEqual] |
                                                              (op("==") >> productExpression)[&T::OnEqual] |
                                                              (op("!=") >> productExpression)[&T::OnNotEqual] |
                                                              (sym("&") >> productExpression)[&T::OnBitAnd] |
                                                              (sym("|") >> productExpression)[&T::OnBitOr] |
                                                              (sym("~") >> productExpression)[&T::OnBitXor]);
                productExpression = powerExpression >> *((sym("%") >> powerExpression)[&T::OnModulo] |
                                                         (sym("*") >> powerExpression)[&T::OnMultiply] |
                                                         (sym("/") >> powerExpression)[&T::OnDivide]);
                powerExpression = unaryExpression >> *((sym("^") >> unaryExpression)[&T::OnPower]);
                unaryExpression =
                    nested((sym("+") >> ~eps_p(sp::digit_p | ch_p('.')) >> unaryExpression) |
                           (sym("-") >> ~eps_p(sp::digit_p | ch_p('.')) >> unaryExpression)[&T::OnNegate] |
                           ((sym("!") | sym("~")) >> ~eps_p(ch_p('=')) >> unaryExpression)[&T::OnNot] | primary);
                primary = functionCall |
                          (floatLiteral[&T::OnFloatConstant] >> ~eps_p(sp::digit_p))[&T::OnFloatLiteral] |
                          doubleLiteral[&T::OnDoubleLiteral] |
                          (scalarName[&T::OnOperandName] >> !channelSet >> !channelSelect)[&T::OnOperand] |
                          (arrayName[&T::OnArrayName] >> sym("[") >> expression >> sym("]") >> !channelSet >>
                           !channelSelect)[&T::OnArrayRead] |
                          (sym("(") >> expression >> sym(")"));

#define QN_DSP_NAME(name) lexeme_d[Kw(name)][&T::OnFunctionName]
#define QN_DSP_CALL1(name, action) (QN_DSP_NAME(name) >> sym("(") >> expression >> sym(")"))[&T::action]
#define QN_DSP_CALL2(name, action) \
    (QN_DSP_NAME(name) >> sym("(") >> expression >> sym(",") >> expression >> sym(")"))[&T::action]
                functionCall = QN_DSP_CALL2("pow", OnPower) | QN_DSP_CALL1("sign", OnFunctionSign) |
                               QN_DSP_CALL1("abs", OnFunctionAbs) | QN_DSP_CALL1("exp", OnFunctionExp) |
                               QN_DSP_CALL1("sqrt", OnFunctionSqrt) | QN_DSP_CALL1("log10", OnFunctionLog10) |
                               QN_DSP_CALL1("log2", OnFunctionLog2) | QN_DSP_CALL1("ln", OnFunctionLn) |
                               QN_DSP_CALL1("rndint", OnFunctionRndInt) | QN_DSP_CALL1("round", OnFunctionRndInt) |
                               QN_DSP_CALL1("int", OnFunctionInt) | QN_DSP_CALL1("trunc", OnFunctionTrunc) |
                               QN_DSP_CALL1("floor", OnFunctionFloor) | QN_DSP_CALL1("ceil", OnFunctionCeil) |
                               QN_DSP_CALL1("float", OnFunctionFloat) | QN_DSP_CALL1("double", OnFunctionDouble) |
                               QN_DSP_CALL1("bool", OnFunctionBool) | QN_DSP_CALL1("sin1", OnFunctionSin) |
                               QN_DSP_CALL1("cos1", OnFunctionCos) | QN_DSP_CALL1("tan1", OnFunctionTan) |
                               QN_DSP_CALL2("max", OnFunctionMax) | QN_DSP_CALL2("min", OnFunctionMin) |
                               QN_DSP_CALL1("denorm", OnFunctionDenorm);
#undef QN_DSP_CALL1
#undef QN_DSP_CALL2
#undef QN_DSP_NAME

                // --- the whole text
                program = *((ch_p('#') >> lexeme_d[Kw("COMPATIBILITY_3_0_8")])[&T::SetCompatibilityFlag]
                                                                               [&T::OnCompatibilityLine]) >>
                          eps_p[&T::OnDeclarationsStart] >> *declaration >> *statement;
            }

            const rule_t& start() const { return program; }
        };
    };
};

// Parses [first, last) with blanks and comments skipped; the position after the trailing ones,
// which is last when the whole text matched.
template <typename T>
const char* RunDspGrammar(const typename CDspBase<T>::DspGrammer& grammar, const char* first, const char* last)
{
    namespace sp = boost::spirit::classic;
    static const typename CDspBase<T>::DspCommentGrammer skipper;
    sp::parse_info<const char*> info = sp::parse(first, last, grammar, skipper);
    return sp::parse(info.hit ? info.stop : first, last, *skipper).stop;
}
