// Gives a variable back the value it had when the guard was made, when the
// scope ends, by an exception too: for settings changed for the length of
// one step.
#pragma once

template <class T> class TRestore {
public:
    explicit TRestore(T& AVariable) : FVariable(AVariable), FValue(AVariable) {}
    ~TRestore() { FVariable = FValue; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& FVariable;
    T FValue;
};
