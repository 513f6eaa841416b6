namespace scripted {}
