#pragma once
// The assembler language as one grammar definition, shared by the assembler and the code editor's
// colouring. T supplies every action as a static function of a text range, the conditions as
// static functions without arguments, and the name-table lookups:
//   conditions   IsCode64, SectionMatchesTarget, IsCompatibilityMode, ModuleFitsRecord
//   lookups      IsDeclaredName(first, last), IsSymbolName(first, last), IsWaveTableName(first, last),
//                FindMnemonic(first, last, bCode64), RunEncoder(AsmEncoder)
//   actions      the colouring hooks of CAsmColouringHooks, the capture actions of CAsmInstruction, SetTargetMask, SetCompatibility,
//                EnterPredefinedNames, SetStageDigit, SelectStage, SetLabelName, DefineLabel,
//                SetDeclarationKeyword, EnterDeclaredName, EnterSymbolName, BeginDeclaration,
//                SetLaneValues, SetLaneValue0..3, SetArraySize, SetRandFirst, SetRandSecond,
//                SetRandMode, Declare... (one per declarator)
// Statements in a section the target mask switches off are parsed with no action at all, which
// is why every rule serves two scanner types.

#ifndef BOOST_SPIRIT_RULE_SCANNERTYPE_LIMIT
#define BOOST_SPIRIT_RULE_SCANNERTYPE_LIMIT 2
#endif

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>
#include <boost/spirit/include/classic_if.hpp>
#include <boost/spirit/include/classic_no_actions.hpp>
#include <boost/spirit/include/classic_rule.hpp>

#include "asm/AsmColouringHooks.h"
#include "asm/AsmGrammarLexer.h"
#include "asm/AsmInstruction.h"

template <class T>
class CAsmBase {
public:
    // A lexeme given by a scanner function of the lexer (or of this class).
    struct lex_functor {
        typedef boost::spirit::classic::nil_t result_t;
        int (*pfnLex)(const char* p, const char* end);
        template <class ScannerT>
        std::ptrdiff_t operator()(ScannerT const& scan, result_t&) const
        {
            if (scan.at_end())
                return -1;
            int n = pfnLex(scan.first, scan.last);
            if (n <= 0)
                return -1;
            scan.first += n;
            return n;
        }
    };
    typedef boost::spirit::classic::functor_parser<lex_functor> lex_parser;
    static lex_parser lex(int (*pfnLex)(const char*, const char*)) { return lex_parser(lex_functor{pfnLex}); }

    // A keyword: the word, then no character of "a-zA-Z0-9_".
    struct keyword_functor {
        typedef boost::spirit::classic::nil_t result_t;
        const char* pszWord;
        template <class ScannerT>
        std::ptrdiff_t operator()(ScannerT const& scan, result_t&) const
        {
            if (scan.at_end())
                return -1;
            int n = asmlex::Keyword(scan.first, scan.last, pszWord);
            if (n <= 0)
                return -1;
            scan.first += n;
            return n;
        }
    };
    typedef boost::spirit::classic::functor_parser<keyword_functor> keyword_parser;
    static keyword_parser kw(const char* pszWord) { return keyword_parser(keyword_functor{pszWord}); }

    // Base registers take no '*' after them (that is a scaled index); looking past blanks and
    // comments needs the scanner's skipper, so this one is not a plain lexer function.
    struct register_functor {
        typedef boost::spirit::classic::nil_t result_t;
        unsigned mask32;
        unsigned mask64;
        bool bNoStar;
        template <class ScannerT>
        std::ptrdiff_t operator()(ScannerT const& scan, result_t&) const
        {
            if (scan.at_end())
                return -1;
            const char* p = scan.first;
            int n = asmlex::Register(p, scan.last, 'e', mask32);
            if (n < 0)
                n = asmlex::Register(p, scan.last, 'r', mask64);
            if (n < 0)
                return -1;
            scan.first += n;
            if (bNoStar) {
                const char* after = scan.first;
                bool star = !scan.at_end() && *scan.first == '*';
                scan.first = after;
                if (star) {
                    scan.first = p;
                    return -1;
                }
            }
            return n;
        }
    };
    typedef boost::spirit::classic::functor_parser<register_functor> register_parser;
    static register_parser reg(unsigned mask32, unsigned mask64, bool bNoStar = false)
    {
        return register_parser(register_functor{mask32, mask64, bNoStar});
    }

    // Name classes over the tables T keeps.
    static bool IsReserved(const char* p, int n, const char* end)
    {
        if (asmlex::IsRegisterWord(p, n))
            return true;
        if (T::IsSymbolName(p, p + n) && !(T::IsCompatibilityMode() && T::IsWaveTableName(p, p + n)))
            return true;
        if (n == 2 && p[0] == 's' && p[1] == 't') {
            const char* q = p + 2;
            while (q != end && asmlex::IsBlank(*q))
                ++q;
            return q != end && *q == '(';
        }
        return false;
    }
    static int FreeName(const char* p, const char* end)
    {
        int n = asmlex::Identifier(p, end);
        return n > 0 && !IsReserved(p, n, end) ? n : -1;
    }
    static int DeclaredName(const char* p, const char* end)
    {
        int n = asmlex::Identifier(p, end);
        return n > 0 && T::IsDeclaredName(p, p + n) ? n : -1;
    }
    static int NewName(const char* p, const char* end)
    {
        int n = FreeName(p, end);
        return n > 0 && !T::IsDeclaredName(p, p + n) ? n : -1;
    }
    // Labels and "__const" names: no register, symbol or declared name.
    static int LabelName(const char* p, const char* end)
    {
        int n = asmlex::Identifier(p, end);
        if (n <= 0 || asmlex::IsRegisterWord(p, n) || (n == 2 && p[0] == 'c' && p[1] == 'l'))
            return -1;
        if (T::IsSymbolName(p, p + n) || T::IsDeclaredName(p, p + n))
            return -1;
        return n;
    }
    static int SymbolName(const char* p, const char* end)
    {
        int n = asmlex::Identifier(p, end);
        return n > 0 && T::IsSymbolName(p, p + n) ? n : -1;
    }

    static int FpuDigit(const char* p, const char* end) { return p != end && *p >= '0' && *p <= '7' ? 1 : -1; }
    static int StageDigit(const char* p, const char* end) { return p != end && *p >= '0' && *p <= '3' ? 1 : -1; }

    // A condition that does not skip: the stop position stays right after the last item.
    struct condition_functor {
        typedef boost::spirit::classic::nil_t result_t;
        bool (*pfnCondition)();
        template <class ScannerT>
        std::ptrdiff_t operator()(ScannerT const&, result_t&) const
        {
            return pfnCondition() ? 0 : -1;
        }
    };
    static boost::spirit::classic::functor_parser<condition_functor> condition(bool (*pfn)())
    {
        return boost::spirit::classic::functor_parser<condition_functor>(condition_functor{pfn});
    }

    static void RunPendingEncoder(const char*, const char*) { T::RunEncoder(s_pfnPendingEncoder); }
    static inline AsmEncoder s_pfnPendingEncoder = nullptr;

    // The mnemonic keyword, looked up once, then its forms in order.
    template <class RuleT>
    struct instruction_parser : boost::spirit::classic::parser<instruction_parser<RuleT>> {
        typedef instruction_parser self_t;
        template <class ScannerT>
        struct result {
            typedef typename boost::spirit::classic::match_result<ScannerT, boost::spirit::classic::nil_t>::type type;
        };
        explicit instruction_parser(const RuleT* pForms) : m_pForms(pForms) {}

        template <class ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const
        {
            using namespace boost::spirit::classic;
            if (scan.at_end())
                return scan.no_match();
            const char* start = scan.first;
            int n = asmlex::Identifier(start, scan.last);
            if (n <= 0)
                return scan.no_match();
            SAsmMnemonic mnemonic = T::FindMnemonic(start, start + n, T::IsCode64());
            if (mnemonic.nRows > 0) {
                nil_t none;
                scan.do_action(&T::OnMnemonic, none, start, start + n);
            }
            for (int i = 0; i < mnemonic.nRows; ++i) {
                scan.first = start + n;
                const SAsmFormRow& row = mnemonic.pRows[i];
                if (row.form >= kAsmFormCount)
                    continue;
                s_pfnPendingEncoder = row.pfnEncode;
                if (m_pForms[row.form][&CAsmBase::RunPendingEncoder].parse(scan))
                    return scan.create_match(static_cast<std::size_t>(scan.first - start), nil_t(), start, scan.first);
            }
            scan.first = start;
            return scan.no_match();
        }

        const RuleT* m_pForms;
    };

    // Blanks, "//" line comments and "/*" block comments; an open "/*" is not skipped. Hand-written
    // because the skipper runs before every token.
    struct AsmCommentGrammer : boost::spirit::classic::parser<AsmCommentGrammer> {
        typedef AsmCommentGrammer self_t;
        template <class ScannerT>
        struct result {
            typedef typename boost::spirit::classic::match_result<ScannerT, boost::spirit::classic::nil_t>::type type;
        };
        template <class ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const
        {
            const char* start = scan.first;
            // Through the scanner, so that a statement parsed without actions records no comment.
            const char* p = SkipBlanksAndComments(start, scan.last, [&scan](bool bLine, const char* a, const char* b) {
                boost::spirit::classic::nil_t none;
                scan.do_action(bLine ? &T::OnLineComment : &T::OnBlockComment, none, a, b);
            });
            if (p == start)
                return scan.no_match();
            scan.first = p;
            return scan.create_match(static_cast<std::size_t>(p - start), boost::spirit::classic::nil_t(), start, p);
        }
    };
    // onComment (bLine, first, last) is told of each comment; a line comment's range takes its
    // line break too.
    template <class OnComment>
    static const char* SkipBlanksAndComments(const char* p, const char* end, OnComment&& onComment)
    {
        for (;;) {
            while (p != end && asmlex::IsBlank(*p))
                ++p;
            if (end - p < 2 || p[0] != '/')
                return p;
            if (p[1] == '/') {
                const char* first = p;
                p += 2;
                while (p != end && *p != '\n')
                    ++p;
                onComment(true, first, p != end ? p + 1 : p);
            } else if (p[1] == '*') {
                const char* q = p + 2;
                while (end - q >= 2 && !(q[0] == '*' && q[1] == '/'))
                    ++q;
                if (end - q < 2)
                    return p;
                onComment(false, p, q + 2);
                p = q + 2;
            } else {
                return p;
            }
        }
    }
    static const char* SkipBlanksAndComments(const char* p, const char* end)
    {
        return SkipBlanksAndComments(p, end, [](bool, const char*, const char*) {});
    }
    // Outside any statement, where actions always run.
    static const char* SkipAndRecordComments(const char* p, const char* end)
    {
        return SkipBlanksAndComments(p, end, [](bool bLine, const char* a, const char* b) {
            if (bLine)
                T::OnLineComment(a, b);
            else
                T::OnBlockComment(a, b);
        });
    }

    struct AsmGrammer : boost::spirit::classic::grammar<AsmGrammer> {
        template <class ScannerT>
        struct definition {
            typedef boost::spirit::classic::scanner_list<
                ScannerT, typename boost::spirit::classic::no_actions_scanner<ScannerT>::type>
                scanners_t;
            typedef boost::spirit::classic::rule<scanners_t> rule_t;

            rule_t program, item, section_directive, statement, stage_directive, label_definition;
            rule_t int_lit, int64_lit, float_lit, double_lit, count_lit, byte_lit, pred_lit;
            rule_t r32_1, r32_2, r64_1, r64_2, r_1, r_2, xmm_1, xmm_2, cl_1, cl_2, sti, st0;
            rule_t rm32_1, rm32_2, rm64_1, rm64_2, rm_1, rm_2, xmmm_1, xmmm_2;
            rule_t imm32, imm32_64, imm32_32, imm64, imm8, pred, label;
            rule_t memory, variable, element_index, bracketed, address64, address32;
            rule_t base, index_reg, scale, scaled_index, index_term, displacement, signed_displacement, symbol_term;
            rule_t plus_base, plus_index, plus_scaled, plus_symbol;
            rule_t declaration, new_scalar, new_array, array_size;
            rule_t float_init, double_init, int_init, float_rand, double_rand, int_rand;
            rule_t float_item, double_item, int_item, bool_item;
            rule_t forms[kAsmFormCount];

            explicit definition(AsmGrammer const&)
            {
                using namespace boost::spirit::classic;

                int_lit = lex(&asmlex::IntLiteral);
                int64_lit = lex(&asmlex::Int64Literal);
                float_lit = lex(&asmlex::FloatLiteral);
                double_lit = lex(&asmlex::DoubleLiteral);
                count_lit = lex(&asmlex::CountLiteral);
                byte_lit = lex(&asmlex::ByteLiteral);
                pred_lit = lex(&asmlex::Predicate);

                // Registers and the other operand kinds.
                const unsigned all = asmlex::kAllRegisters;
                r32_1 = reg(all, 0)[&T::SetFirstRegister];
                r32_2 = reg(all, 0)[&T::SetSecondRegister];
                r64_1 = reg(0, all)[&T::SetFirstRegister];
                r64_2 = reg(0, all)[&T::SetSecondRegister];
                r_1 = reg(all, all)[&T::SetFirstRegister];
                r_2 = reg(all, all)[&T::SetSecondRegister];
                xmm_1 = lex(&asmlex::Xmm)[&T::SetFirstRegister];
                xmm_2 = lex(&asmlex::Xmm)[&T::SetSecondRegister];
                cl_1 = kw("cl")[&T::SetFirstRegister];
                cl_2 = kw("cl")[&T::SetSecondRegister];
                sti = (kw("st") >> '(' >> lex(&FpuDigit)[&T::SetFpuRegister] >> ')')[&T::OnFpuRegister];
                st0 = (kw("st") >> '(' >> '0' >> ')')[&T::OnFpuRegister];

                imm32_64 = int_lit[&T::SetImmediate];
                imm32_32 = (int_lit[&T::SetImmediate] >> !('+' >> lex(&SymbolName)[&T::SetImmediateSymbol])) |
                           (lex(&SymbolName)[&T::SetImmediateSymbol] >> !lex(&asmlex::SignedDecimalInt)[&T::SetImmediate]);
                imm32 = if_p(&T::IsCode64)[imm32_64].else_p[imm32_32];
                imm64 = (int_lit[&T::SetImmediate] >> !('+' >> lex(&SymbolName)[&T::SetImmediateSymbol])) |
                        int64_lit[&T::SetImmediate] |
                        (lex(&SymbolName)[&T::SetImmediateSymbol] >> !lex(&asmlex::SignedDecimalInt)[&T::SetImmediate]);
                imm8 = byte_lit[&T::SetImmediate];
                pred = pred_lit[&T::SetImmediate];
                label = lex(&LabelName)[&T::SetJumpLabel];

                // Memory operands.
                base = reg(all, asmlex::kNoStackPointer, true)[&T::SetBaseRegister];
                index_reg = reg(asmlex::kNoStackPointer, asmlex::kNoStackPointer)[&T::SetIndexRegister];
                // A scale is captured only when its index follows, so "x[2]" keeps scale 1.
                scale = lex(&asmlex::Scale)[&T::OnScaleFactor];
                scaled_index = (index_reg >> '*' >> scale[&T::SetScale]) |
                               ((scale >> eps_p('*' >> reg(asmlex::kNoStackPointer, asmlex::kNoStackPointer)))[&T::SetScale] >>
                                '*' >> index_reg);
                index_term = scaled_index | index_reg;
                displacement =
                    (lex(&asmlex::Displacement) >> !kw("byte")[&T::SetByteDisplacement] >> ~eps_p(ch_p('*')))[&T::SetDisplacement];
                signed_displacement =
                    (lex(&asmlex::SignedDisplacement) >> !kw("byte")[&T::SetByteDisplacement] >> ~eps_p(ch_p('*')))[&T::SetDisplacement];
                symbol_term = lex(&SymbolName)[&T::SetOperandSymbol];
                plus_base = '+' >> base;
                plus_index = '+' >> index_term;
                plus_scaled = '+' >> scaled_index;
                plus_symbol = '+' >> symbol_term;

                element_index = ch_p('[') >> eps_p[&T::BeginMemoryOperand] >>
                                ((index_term >> !signed_displacement) | (displacement >> !plus_index)) >> ']';
                variable = (lex(&DeclaredName)[&T::OnDeclaredVariable] | lex(&FreeName)[&T::OnUndeclaredVariable])[&T::SetOperandVariable] >>
                           !element_index;

                // Each address form is tried from a fresh operand up to its "]".
                address64 =
                    Form(base >> !plus_index >> !signed_displacement) |
                    Form(base >> !signed_displacement >> !plus_index) |
                    Form(scaled_index >> !plus_base >> !signed_displacement) |
                    Form(scaled_index >> !signed_displacement >> !plus_base) |
                    Form(displacement >> !plus_base >> !plus_index) |
                    Form(displacement >> !plus_scaled >> !plus_base);
                address32 =
                    Form(base >> !plus_index >> !signed_displacement >> !plus_symbol) |
                    Form(base >> !signed_displacement >> !plus_index >> !plus_symbol) |
                    Form(base >> !plus_index >> !plus_symbol >> !signed_displacement) |
                    Form(base >> !signed_displacement >> !plus_symbol >> !plus_index) |
                    Form(base >> !plus_symbol >> !plus_index >> !signed_displacement) |
                    Form(base >> !plus_symbol >> !signed_displacement >> !plus_index) |
                    Form(scaled_index >> !plus_base >> !signed_displacement >> !plus_symbol) |
                    Form(scaled_index >> !signed_displacement >> !plus_base >> !plus_symbol) |
                    Form(scaled_index >> !plus_base >> !plus_symbol >> !signed_displacement) |
                    Form(scaled_index >> !signed_displacement >> !plus_symbol >> !plus_base) |
                    Form(scaled_index >> !plus_symbol >> !plus_base >> !signed_displacement) |
                    Form(scaled_index >> !plus_symbol >> !signed_displacement >> !plus_base) |
                    Form(displacement >> !plus_base >> !plus_index >> !plus_symbol) |
                    Form(displacement >> !plus_scaled >> !plus_base >> !plus_symbol) |
                    Form(displacement >> !plus_base >> !plus_symbol >> !plus_index) |
                    Form(displacement >> !plus_scaled >> !plus_symbol >> !plus_base) |
                    Form(displacement >> !plus_symbol >> !plus_base >> !plus_index) |
                    Form(displacement >> !plus_symbol >> !plus_scaled >> !plus_base) |
                    Form(symbol_term >> !plus_base >> !plus_index >> !signed_displacement) |
                    Form(symbol_term >> !plus_scaled >> !plus_base >> !signed_displacement) |
                    Form(symbol_term >> !plus_base >> !signed_displacement >> !plus_index) |
                    Form(symbol_term >> !plus_scaled >> !signed_displacement >> !plus_base) |
                    Form(symbol_term >> !signed_displacement >> !plus_base >> !plus_index) |
                    Form(symbol_term >> !signed_displacement >> !plus_scaled >> !plus_base);
                bracketed = '[' >> if_p(&T::IsCode64)[address64].else_p[address32];
                memory = variable | bracketed;

                rm32_1 = r32_1 | memory;
                rm32_2 = r32_2 | memory;
                rm64_1 = r64_1 | memory;
                rm64_2 = r64_2 | memory;
                rm_1 = r_1 | memory;
                rm_2 = r_2 | memory;
                xmmm_1 = xmm_1 | memory;
                xmmm_2 = xmm_2 | memory;

                // Operand forms; each starts from a cleared instruction and ends with ";".
                SetForm(operands_none, eps_p);
                SetForm(operands_r32_rm32, r32_1 >> ',' >> rm32_2);
                SetForm(operands_rm32_r32, rm32_1 >> ',' >> r32_2);
                SetForm(operands_rm32_cl, rm32_1 >> ',' >> cl_2);
                SetForm(operands_cl_rm32, cl_1 >> ',' >> rm32_2);
                SetForm(operands_r32_imm32, r32_1 >> ',' >> imm32);
                SetForm(operands_rm32_imm8, rm32_1 >> ',' >> imm8);
                SetForm(operands_rm32_imm32, rm32_1 >> ',' >> imm32);
                SetForm(operands_r32_rm32_imm32, r32_1 >> ',' >> rm32_2 >> ',' >> imm32);
                SetForm(operands_r64_rm64, r64_1 >> ',' >> rm64_2);
                SetForm(operands_rm64_r64, rm64_1 >> ',' >> r64_2);
                SetForm(operands_r64_imm64, r64_1 >> ',' >> imm64);
                SetForm(operands_rm64_imm32, rm64_1 >> ',' >> imm32);
                SetForm(operands_r64_rm32, r64_1 >> ',' >> rm32_2);
                SetForm(operands_r_rm, r_1 >> ',' >> rm_2);
                SetForm(operands_rm_r, rm_1 >> ',' >> r_2);
                SetForm(operands_rm_imm32, rm_1 >> ',' >> imm32);
                SetForm(operands_rm, rm_1);
                SetForm(operands_rm32, rm32_1);
                SetForm(operands_m, memory);
                SetForm(operands_imm32, imm32);
                SetForm(operands_label, label);
                SetForm(operands_sti, sti);
                SetForm(operands_st0_sti, st0 >> ',' >> sti);
                SetForm(operands_sti_st0, sti >> ',' >> st0);
                SetForm(operands_xmm_xmm, xmm_1 >> ',' >> xmm_2);
                SetForm(operands_xmm_m, xmm_1 >> ',' >> memory);
                SetForm(operands_m_xmm, memory >> ',' >> xmm_2);
                SetForm(operands_xmm_xmmm, xmm_1 >> ',' >> xmmm_2);
                SetForm(operands_xmmm_xmm, xmmm_1 >> ',' >> xmm_2);
                SetForm(operands_xmm_rm32, xmm_1 >> ',' >> rm32_2);
                SetForm(operands_rm32_xmm, rm32_1 >> ',' >> xmm_2);
                SetForm(operands_r32_xmmm, r32_1 >> ',' >> xmmm_2);
                SetForm(operands_xmm_imm8, xmm_1 >> ',' >> imm8);
                SetForm(operands_xmm_xmmm_pred, xmm_1 >> ',' >> xmmm_2 >> ',' >> pred);
                SetForm(operands_xmm_xmmm_imm8, xmm_1 >> ',' >> xmmm_2 >> ',' >> imm8);

                // Statements, directives and declarations.
                stage_directive = (str_p("stage") >> lex(&StageDigit)[&T::SetStageDigit] >> ';')[&T::SelectStage];
                label_definition = (lex(&LabelName)[&T::SetLabelName] >> ':')[&T::DefineLabel];
                statement = instruction_parser<rule_t>(forms) | stage_directive | label_definition;
                section_directive =
                    ((kw("x86_32_64") | kw("x86_64_32") | kw("x86_32") | kw("x86_64") | kw("x86"))[&T::SetTargetMask] >> ';')[&T::OnSectionStatement];

                new_scalar = (lex(&NewName) >> ~eps_p(ch_p('[')))[&T::EnterDeclaredName][&T::BeginDeclaration];
                new_array = (lex(&NewName) >> eps_p(ch_p('[')))[&T::EnterDeclaredName][&T::BeginDeclaration];
                array_size = '[' >> count_lit[&T::SetArraySize] >> ']';

                float_init = float_lit[&T::SetLaneValues] |
                             ('{' >> float_lit[&T::SetLaneValue0] >> ',' >> float_lit[&T::SetLaneValue1] >> ',' >>
                              float_lit[&T::SetLaneValue2] >> ',' >> float_lit[&T::SetLaneValue3] >> '}');
                double_init = double_lit[&T::SetLaneValues] |
                              ('{' >> double_lit[&T::SetLaneValue0] >> ',' >> double_lit[&T::SetLaneValue1] >> ',' >>
                               double_lit[&T::SetLaneValue2] >> ',' >> double_lit[&T::SetLaneValue3] >> '}');
                int_init = int_lit[&T::SetLaneValues] |
                           ('{' >> int_lit[&T::SetLaneValue0] >> ',' >> int_lit[&T::SetLaneValue1] >> ',' >>
                            int_lit[&T::SetLaneValue2] >> ',' >> int_lit[&T::SetLaneValue3] >> '}');
                float_rand = (kw("rand")[&T::OnRandKeyword] >> '(' >> !(float_lit[&T::SetRandFirst] >> !(',' >> float_lit[&T::SetRandSecond])) >> ')')[&T::SetRandMode];
                double_rand = (kw("rand")[&T::OnRandKeyword] >> '(' >> !(double_lit[&T::SetRandFirst] >> !(',' >> double_lit[&T::SetRandSecond])) >> ')')[&T::SetRandMode];
                int_rand = (kw("rand")[&T::OnRandKeyword] >> '(' >> !(int_lit[&T::SetRandFirst] >> !(',' >> int_lit[&T::SetRandSecond])) >> ')')[&T::SetRandMode];

                float_item = (new_scalar >> !('=' >> float_init))[&T::DeclareFloat] |
                             (new_array >> array_size >> !('=' >> (float_init | float_rand)))[&T::DeclareFloatArray];
                double_item = (new_scalar >> !('=' >> double_init))[&T::DeclareDouble] |
                              (new_array >> array_size >> !('=' >> (double_init | double_rand)))[&T::DeclareDoubleArray];
                int_item = (new_scalar >> !('=' >> int_init))[&T::DeclareInt] |
                           (new_array >> array_size >> !('=' >> (int_init | int_rand)))[&T::DeclareIntArray];
                bool_item = (new_scalar >> !('=' >> int_init))[&T::DeclareBool] |
                            (new_array >> array_size >> !('=' >> int_init))[&T::DeclareBoolArray];

                declaration =
                    (InputKeyword()[&T::SetDeclarationKeyword] >> List(new_scalar[&T::DeclareInput])) |
                    (OutputKeyword()[&T::SetDeclarationKeyword] >> List(new_scalar[&T::DeclareOutput])) |
                    ((kw("memin") | kw("floatarrayin") | kw("intarrayin"))[&T::SetDeclarationKeyword] >>
                     List((new_array >> array_size)[&T::DeclareArrayInput])) |
                    (kw("memrefin")[&T::SetDeclarationKeyword] >> List(new_scalar[&T::DeclareMemRefInput])) |
                    (kw("memarrayrefin")[&T::SetDeclarationKeyword] >> List(new_scalar[&T::DeclareMemArrayRefInput])) |
                    (kw("float")[&T::SetDeclarationKeyword] >> List(float_item)) |
                    (kw("double")[&T::SetDeclarationKeyword] >> List(double_item)) |
                    (kw("int")[&T::SetDeclarationKeyword] >> List(int_item)) |
                    (kw("bool")[&T::SetDeclarationKeyword] >> List(bool_item)) |
                    (kw("__const")[&T::SetDeclarationKeyword] >> List(lex(&LabelName)[&T::EnterSymbolName]));

                item = (section_directive | declaration |
                        if_p(&T::SectionMatchesTarget)[statement].else_p[no_actions_d[statement][&T::OnInactiveStatement]]) >>
                       condition(&T::ModuleFitsRecord);
                program = !(ch_p('#') >> kw("COMPATIBILITY_3_0_8"))[&T::SetCompatibility] >>
                          eps_p[&T::EnterPredefinedNames] >> *item;
            }

            rule_t const& start() const { return program; }

        private:
            template <class ParserT>
            auto Form(ParserT const& p) const
            {
                return boost::spirit::classic::eps_p[&T::BeginMemoryOperand] >> p >> ']';
            }
            template <class ParserT>
            void SetForm(EAsmForm form, ParserT const& p)
            {
                forms[form] = boost::spirit::classic::eps_p[&T::BeginInstruction] >> p >> ';';
            }
            template <class ParserT>
            static auto List(ParserT const& p)
            {
                return p >> *(',' >> p) >> ';';
            }
            static auto InputKeyword()
            {
                return kw("streamin") | kw("polyin") | kw("polyintin") | kw("monoin") | kw("streamdoublein") |
                       kw("polydoublein") | kw("monodoublein") | kw("streamboolin") | kw("polyboolin");
            }
            static auto OutputKeyword()
            {
                return kw("streamout") | kw("polyout") | kw("polyintout") | kw("monoout") | kw("streamdoubleout") |
                       kw("polydoubleout") | kw("monodoubleout") | kw("streamboolout") | kw("polyboolout");
            }
        };
    };
};

// Runs the grammar over [begin, end) with blanks and comments skipped on both sides; null when
// the whole text matched, else the position where the grammar stopped. The grammar objects are
// built on the first call for each T and kept.
template <class T>
const char* RunAsmGrammar(const char* begin, const char* end)
{
    namespace classic = boost::spirit::classic;
    static const typename CAsmBase<T>::AsmGrammer grammar;
    static const typename CAsmBase<T>::AsmCommentGrammer skipper;
    const char* p = CAsmBase<T>::SkipAndRecordComments(begin, end);
    classic::parse_info<const char*> info = classic::parse(p, end, grammar, skipper);
    const char* stop = info.hit ? info.stop : p;
    if (info.hit && CAsmBase<T>::SkipAndRecordComments(stop, end) == end)
        return nullptr;
    return stop;
}
